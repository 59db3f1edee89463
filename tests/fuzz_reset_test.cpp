// The fuzz targets' cheap reset: before each input it must leave the library as
// video_mode does, or an input would depend on the ones before it.
#include "../fuzz/fuzz_support.h"
#include "library_state.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

TEST_F(ModeTest, TheFuzzTargetsResetLeavesTheLibraryAsVideoModeDoes) {
    const std::string fresh = gw::host::library_state_json();
    // Every setting the state dump shows, changed.
    set_draw_page(2);
    _video_error = 7;
    transparent_off();
    set_transparent_color(9);
    set_current_font(1);
    set_text_color(3, 4);
    set_text_justify(2);
    set_text_alignment(1);
    set_text_direction(1);
    set_text_magnify(3, 2);
    free_expanded_image_space();
    pc::outpw(0x3C4, 0x0302);
    pc::outpw(0x3CE, 0x0008);
    ASSERT_NE(gw::host::library_state_json(), fresh);
    gwfuzz::fresh_state();
    EXPECT_EQ(gw::host::library_state_json(), fresh);
    EXPECT_EQ(vga().seq(2), 0x0F);
    EXPECT_EQ(vga().gc(8), 0xFF);
    EXPECT_EQ(vga().gc(4), 0x00);
}

}  // namespace
}  // namespace gwtest
