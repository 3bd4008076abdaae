// brivola-e2e: the program with the deployment values of a loopback test
// server (tests/e2e/loopbackdeployment.h), then its normal entry.

#include "app/entry.h"
#include "tests/e2e/loopbackdeployment.h"

int main(int argc, char** argv)
{
    e2e::useLoopbackDeployment();
    return crv::runProgram(argc, argv);
}
