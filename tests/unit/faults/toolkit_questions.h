// The toolkit's questions about a text object that the toolkit fault loops ask under
// every failure, and the fixture's texts they are asked of.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/faults/faults.h"

namespace faults_test {

// One question's answer: whether it succeeded and the numbers it gave.
struct Answer {
    bool ok = false;
    std::vector<double> numbers;
};

struct Question {
    const char* name;
    std::function<Answer(QvDbObjectId)> ask;
};

const std::vector<Question>& questions();

// The fixture's text objects of every kind, the RTEXT and the TEXT inside a block included.
extern const std::vector<std::string> kTexts;

// The kinds of call the toolkit makes (the command line's are the commands' to make).
const std::vector<qvsim::Fault>& toolkitKinds();

}  // namespace faults_test
