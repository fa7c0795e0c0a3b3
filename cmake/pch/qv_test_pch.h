// The shared precompiled header of the test programs: the library one and
// GoogleTest.
#pragma once

#include "cmake/pch/qv_pch.h"

#include <gtest/gtest.h>
