// The object the test programs' shared precompiled header is made with (cmake/Vq.cmake,
// vq_add_gtest): GoogleTest's headers, parsed once for every test program of the build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
