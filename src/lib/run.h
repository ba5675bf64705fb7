#pragma once

namespace kezo {

// The program's whole start-up; ends the process from inside the event loop.
[[noreturn]] void run();

}  // namespace kezo
