// The qvhost program: starts the host that the host library holds.
#include "hostsim/host_main.h"

int main(int argc, char** argv) { return qvhxRunHost(argc, argv); }
