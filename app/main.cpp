/*
 * Hands the command line to mail_run and returns its exit code.
 */
#include "app/run.h"

int main(int argc, char** argv) {
    return tarnel::mail_run(argc, argv);
}
