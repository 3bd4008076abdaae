/*
 * Passes the command line to runProgram, whose result becomes the exit code.
 */
#include "app/entry.h"

int main(int argc, char** argv)
{
    return crv::runProgram(argc, argv);
}
