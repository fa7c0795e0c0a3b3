// The shared precompiled header of the test programs: the one of the
// libraries with windows and GoogleTest.
#pragma once

#include <cmake/pch/qv_pch_widgets.h>

#include <gtest/gtest.h>
