/*
 * Enters the program by handing control straight to kezo::run.
 */
#include "startup/run.h"

int main() {
    kezo::run();
}
