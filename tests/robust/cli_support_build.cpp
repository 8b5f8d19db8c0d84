// The end-to-end helpers of tests/cli, built into this test program as well.
#include "../cli/cli_support.cpp"
