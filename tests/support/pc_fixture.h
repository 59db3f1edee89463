// A fresh PC for every test, with the library's state as at program start.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "internal.h"
#include "machine.h"

namespace gwtest {

class PcTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = std::make_unique<pc::Machine>(config());
        _gw_reset_state();
    }
    void TearDown() override { machine_.reset(); }
    virtual pc::MachineConfig config() { return {}; }

    pc::Machine& m() { return *machine_; }
    pc::Vga& vga() { return machine_->vga(); }

    // Pixel (x, y) of page p, straight from the planes.
    std::uint8_t pixel(int page, int x, int y) {
        return vga().plane_byte(x & 3, std::uint16_t(page * 0x4B00 + 80 * y + x / 4));
    }
    // Page p, row by row, straight from the planes.
    std::vector<std::uint8_t> page(int p) {
        std::vector<std::uint8_t> v(320 * 240);
        vga().page_pixels(std::uint16_t(p * 0x4B00), v.data());
        return v;
    }
    // Draws page p through point, pixel (x, y) in colour(x, y), and leaves the draw
    // page as it was; what it drew, row by row.
    std::vector<std::uint8_t> fill(int p, std::uint8_t (*colour)(int, int)) {
        const std::int8_t was = _draw_page;
        set_draw_page(std::int8_t(p));
        std::vector<std::uint8_t> v(320 * 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                v[std::size_t(y) * 320 + x] = colour(x, y);
                point(std::int16_t(x), std::int16_t(y), v[std::size_t(y) * 320 + x]);
            }
        set_draw_page(was);
        return v;
    }
    // Count of pixels of page p that differ from `color`.
    int count_not(int p, std::uint8_t color) {
        int n = 0;
        for (auto c : page(p)) n += c != color;
        return n;
    }
    std::vector<pc::TraceEntry> traced(const std::function<void()>& f) {
        m().clear_trace();
        m().set_trace(true);
        f();
        m().set_trace(false);
        return m().trace();
    }

    std::unique_ptr<pc::Machine> machine_;
};

// With the library's mode set, as after video_mode.
class ModeTest : public PcTest {
protected:
    void SetUp() override {
        PcTest::SetUp();
        video_mode();
    }
};

}  // namespace gwtest
