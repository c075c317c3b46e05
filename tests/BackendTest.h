#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "tests/DesktopHarness.h"
#include "tests/PixelCheck.h"
#include "toolkit/ImageList.h"

// The image lists program start puts in place on that backend: comctl32's on "win32", our own elsewhere.
TImageListStoreFactory ImageListsOf(const std::string& backend);

// A test on one backend's desktop ("sim", "x11", or "win32" in the Windows build), put in place as
// program start does, so bitmaps and image lists are that backend's. A suite derives its fixture
// from this and runs it through OnEachBackend or OnEachBackendWithCase.
class BackendFixture : public ::testing::Test {
protected:
    virtual std::string Backend() const = 0;

    void SetUp() override
    {
        harness_ = MakeHarness(Backend());
        SetDesktop(&harness_->Surface());
        SetImageListStoreFactory(ImageListsOf(Backend()));
    }
    void TearDown() override
    {
        SetImageListStoreFactory(nullptr);
        SetDesktop(nullptr);
    }

    std::unique_ptr<TDesktopHarness> harness_;
};

// The fixture with the backend's name for parameter:
//   INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(HarnessNames()), BackendName);
template <typename TFixture>
class OnEachBackend : public TFixture, public ::testing::WithParamInterface<std::string> {
protected:
    std::string Backend() const override { return GetParam(); }
};

// The fixture with one case of a table on each backend, so each case passes or fails on its own:
//   INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Combine(::testing::ValuesIn(HarnessNames()),
//                            ::testing::ValuesIn(kCases)), BackendAndCaseName<TCase>);
// TCase has a Name that can be part of a test's name.
template <typename TFixture, typename TCase>
class OnEachBackendWithCase : public TFixture, public ::testing::WithParamInterface<std::tuple<std::string, TCase>> {
protected:
    std::string Backend() const override { return std::get<0>(this->GetParam()); }
    const TCase& Case() const { return std::get<1>(this->GetParam()); }
};

using BackendTest = OnEachBackend<BackendFixture>;

inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// The backend first, so that a filter on "*/x11_*" finds every case that uses the X server.
template <typename TCase>
std::string BackendAndCaseName(const ::testing::TestParamInfo<std::tuple<std::string, TCase>>& info)
{
    return std::get<0>(info.param) + "_" + std::get<1>(info.param).Name;
}
