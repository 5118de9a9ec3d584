#pragma once
// A test fixture that makes a recording device current for one test and checks,
// at its end, that the test left no device object behind and that the device
// refused no call.

#include "platform/gpu/ZrGpuRecordingDevice.h"

#include <gtest/gtest.h>

class ZrRecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ZrGpuDevice::setCurrent(&mDevice); }
    void TearDown() override {
        EXPECT_EQ(mDevice.getLiveObjectNum(), 0u) << "device objects left behind";
        EXPECT_EQ(mDevice.getErrorNum(), 0u) << "a call the device refused";
        ZrGpuDevice::setCurrent(nullptr);
    }
    ZrGpuRecordingDevice mDevice;
};
