// What the paragraph measure keeps from one call to the next (the lines of short plain
// paragraphs, the boxes of words, by a style's number) answers for nothing it was not
// kept by: a paragraph measured after others answers what it answers on a fresh thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/base/utf8.h"
#include "hostsim/geometry/fonts.h"
#include "hostsim/geometry/mtext_layout.h"

namespace {

struct Setting {
    const qvsim::Font* font;
    double height, width, widthFactor, oblique;
};

struct SizeBits {
    std::uint64_t width, height;
    bool operator==(const SizeBits&) const = default;
};

SizeBits sizeOf(const std::wstring& contents, const Setting& s)
{
    const qvsim::MTextSize size =
        qvsim::measureMText(*s.font, contents, s.height, s.width, 1.0, s.widthFactor, s.oblique);
    SizeBits bits;
    std::memcpy(&bits.width, &size.actualWidth, sizeof(double));
    std::memcpy(&bits.height, &size.actualHeight, sizeof(double));
    return bits;
}

SizeBits onAFreshThread(const std::wstring& contents, const Setting& s)
{
    SizeBits bits{};
    std::thread([&] { bits = sizeOf(contents, s); }).join();
    return bits;
}

const qvsim::Font& sans() { return qvsim::findFont(qvsim::FontSpec{"DejaVuSans.ttf", ""}); }
const qvsim::Font& serif() { return qvsim::findFont(qvsim::FontSpec{"DejaVuSerif.ttf", ""}); }

// Words of one length and many widths, so that a paragraph found in another's slot
// would answer another size.
std::vector<std::wstring> sameLengthWords()
{
    std::vector<std::wstring> words;
    for (wchar_t a : std::wstring(L"iWlm"))
        for (wchar_t b : std::wstring(L"iWlm"))
            for (wchar_t c : std::wstring(L"iWl"))
                words.push_back({a, b, c});
    return words;
}

// Each setting differs from the first in one thing alone, and that one thing changes the
// size (checked, so that each case can tell a memo that ignores it). The contents are
// measured in the first setting until their lines are kept, then in the other, and
// again in the first: a hundred paragraphs, so that some of them meet in one slot.
TEST(ParagraphMemo, AParagraphAfterOneInAnotherSettingAnswersAsAlone)
{
    ASSERT_NE(&sans(), &serif());
    const double h = 2.5;
    const Setting first{&sans(), h, 0.0, 1.0, 0.0};
    struct Case {
        const char* what;
        Setting then;
    };
    const Case cases[] = {
        {"the font", {&serif(), h, 0.0, 1.0, 0.0}},
        {"the height, one bit up", {&sans(), std::nextafter(h, 3.0), 0.0, 1.0, 0.0}},
        {"the height, one bit down", {&sans(), std::nextafter(h, 2.0), 0.0, 1.0, 0.0}},
        {"the width factor", {&sans(), h, 0.0, 1.25, 0.0}},
        {"the oblique angle", {&sans(), h, 0.0, 1.0, 0.2}},
        {"a width that wraps", {&sans(), h, 3.0, 1.0, 0.0}},
    };
    std::vector<std::wstring> contents = {L"  Hello  world", L"Area 30 m2 Level 5 W"};
    for (const std::wstring& w : sameLengthWords()) {
        contents.push_back(L"Area " + w + L" m2");
        contents.push_back(L"Room 12\\PLevel " + w + L"\\PArea 30 m2");
    }
    for (const std::wstring& c : contents)
        for (const Case& k : cases) {
            const std::string what = qvsim::toUtf8(c) + ", then " + k.what;
            const SizeBits expected = onAFreshThread(c, k.then);
            ASSERT_NE(expected, onAFreshThread(c, first)) << what << ": the setting changes nothing";
            for (int i = 0; i < 3; ++i)
                sizeOf(c, first);
            EXPECT_EQ(sizeOf(c, k.then), expected) << what;
            // And back: what the other setting left kept answers for the first no more.
            EXPECT_EQ(sizeOf(c, first), onAFreshThread(c, first)) << what << ", then back";
        }
}

// A width kept as bits: the widest width that wraps a paragraph and the width one bit
// wider, which does not, each answer as alone after the other, for many paragraphs.
TEST(ParagraphMemo, AWidthOneBitApartWrapsWhereItWould)
{
    std::vector<std::wstring> contents = {L"Area 30 m2"};
    for (const std::wstring& w : sameLengthWords())
        contents.push_back(L"Area " + w + L" m2");
    for (const std::wstring& c : contents) {
        const std::string what = qvsim::toUtf8(c);
        const SizeBits whole = onAFreshThread(c, {&sans(), 2.5, 0.0, 1.0, 0.0});
        const auto wrapsAt = [&](double w) { return onAFreshThread(c, {&sans(), 2.5, w, 1.0, 0.0}) != whole; };
        // Searched from where the wrap's tolerance puts it.
        double wraps = qvsim::measureMText(sans(), c, 2.5, 0.0, 1.0, 1.0).actualWidth / (1.0 + 1e-12);
        while (!wrapsAt(wraps))
            wraps = std::nextafter(wraps, 0.0);
        while (wrapsAt(std::nextafter(wraps, 100.0)))
            wraps = std::nextafter(wraps, 100.0);
        const Setting wrapping{&sans(), 2.5, wraps, 1.0, 0.0};
        const Setting fitting{&sans(), 2.5, std::nextafter(wraps, 100.0), 1.0, 0.0};
        ASSERT_NE(onAFreshThread(c, wrapping), onAFreshThread(c, fitting)) << what;
        for (int i = 0; i < 3; ++i)
            sizeOf(c, fitting);
        EXPECT_EQ(sizeOf(c, wrapping), onAFreshThread(c, wrapping)) << what;
        for (int i = 0; i < 3; ++i)
            sizeOf(c, wrapping);
        EXPECT_EQ(sizeOf(c, fitting), onAFreshThread(c, fitting)) << what;
    }
}

// More paragraphs than the kept lines have room for, measured in turn, forwards and
// backwards, in two settings: whichever slot or pair of slots a paragraph shares, each
// answers as alone (and with its own lines when two of them are kept side by side).
TEST(ParagraphMemo, ManyParagraphsInTurnEachAnswerAsAlone)
{
    const Setting settings[] = {{&sans(), 2.5, 0.0, 1.0, 0.0}, {&sans(), 2.5, 4.0, 1.0, 0.0}};
    std::vector<std::wstring> contents;
    for (const std::wstring& w : sameLengthWords()) {
        contents.push_back(L"Level " + w);
        contents.push_back(L"Area " + w + L" m2");
    }
    std::vector<SizeBits> expected;
    for (const std::wstring& c : contents)
        for (const Setting& s : settings)
            expected.push_back(onAFreshThread(c, s));
    for (int round = 0; round < 4; ++round)
        for (std::size_t n = 0; n < contents.size(); ++n) {
            const std::size_t i = round % 2 == 0 ? n : contents.size() - 1 - n;
            for (std::size_t k = 0; k < 2; ++k)
                EXPECT_EQ(sizeOf(contents[i], settings[k]), expected[i * 2 + k])
                    << qvsim::toUtf8(contents[i]) << ", setting " << k << ", round " << round;
        }
}

// Threads measuring the same contents in two settings at once each keep their own.
TEST(ParagraphMemo, ThreadsMeasuringAtOnceEachAnswerAsAlone)
{
    const std::wstring c = L"Room 12\\PArea 30 m2\\PLevel 5";
    const Setting settings[] = {{&sans(), 2.5, 16.0, 1.0, 0.0}, {&serif(), std::nextafter(2.5, 3.0), 16.0, 1.0, 0.0}};
    const SizeBits expected[] = {onAFreshThread(c, settings[0]), onAFreshThread(c, settings[1])};
    ASSERT_NE(expected[0], expected[1]);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                if (sizeOf(c, settings[(t + i) % 2]) != expected[(t + i) % 2])
                    ++wrong;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
