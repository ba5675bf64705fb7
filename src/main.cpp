#include "lib/run.h"

int main() {
    kezo::run();
}
