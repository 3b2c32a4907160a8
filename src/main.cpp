/*
 * Hands the command line to run_application and returns its result as exit status.
 */
#include "platform/application.hpp"

int main(int argc, char** argv) { return tavlen::run_application(argc, argv); }
