#pragma once

#include "vessa/result.h"

namespace kezo {

using vessa::failure;
using vessa::Result;
using vessa::Status;
using vessa::success;
using vessa::Unit;

}  // namespace kezo
