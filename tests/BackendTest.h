#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/DesktopHarness.h"
#include "toolkit/ImageList.h"

// The image lists program start puts in place on that backend: comctl32's on "win32", our own elsewhere.
TImageListStoreFactory ImageListsOf(const std::string& backend);

// A test on one backend's desktop ("sim", or "win32" in the Windows build), put in place as
// program start does, so bitmaps and image lists are that backend's.
class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        harness_ = MakeHarness(GetParam());
        SetDesktop(&harness_->Surface());
        SetImageListStoreFactory(ImageListsOf(GetParam()));
    }
    void TearDown() override
    {
        SetImageListStoreFactory(nullptr);
        SetDesktop(nullptr);
    }

    std::unique_ptr<TDesktopHarness> harness_;
};

// Names each instance after its backend: INSTANTIATE_TEST_SUITE_P(Backends, Suite,
// ::testing::ValuesIn(HarnessNames()), BackendName).
inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// The first few pixels where two bitmaps differ, and how many do, for a readable failure.
::testing::AssertionResult SamePixels(const TPixelView& actual, const TPixelView& expected);
