// The part of the PC model that every pixel touches: the adapter's video memory, its
// latches and plane-select registers, and the virtual clock. It lives in one global
// record so that the inline port and video-window accessors of pc.h compile to a few
// instructions. Everything else about the machine is in machine.h and behind it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "video memory is stored with plane p in byte p of each 32-bit word");

namespace pc::detail {

struct Hot {
    // Video memory: 65,536 plane offsets, each a 32-bit word holding the bytes of
    // planes 0..3 in byte lanes 0..3. So a page, 80 offsets a row, is byte for byte a
    // linear frame, a latch load is one word read and a masked latch store one blend.
    std::uint32_t* vram = nullptr;
    std::uint32_t latch = 0;

    // The registers the pixel routines keep rewriting, each in a 32-bit field: a byte
    // store may alias anything, and would make the compiler reload the clock after it.
    std::uint32_t seq_index = 0;  // 3C4h
    std::uint32_t gc_index = 0;   // 3CEh
    std::uint32_t read_map = 0;   // Graphics Controller 4, two bits
    // Map Mask (Sequencer 2, four bits) and, next to it in the same eight bytes, the
    // same mask as byte lanes (lane p all ones when bit p is set): a pixel write sets
    // both with one store.
    alignas(8) std::uint32_t map_mask = 0;
    std::uint32_t map_mask32 = 0;
    std::uint32_t bit_mask = 0;   // Graphics Controller 8
    // The other registers. Entries 2 (Sequencer) and 4 and 8 (Graphics Controller) are
    // not kept here but in the fields above; seq_reg and gc_reg read either.
    std::uint8_t seq[8] = {};     // Sequencer registers 0-4 (5-7 unused)
    std::uint8_t gc[16] = {};     // Graphics Controller registers 0-8

    std::uint8_t seq_reg(int i) const { return (i & 7) == 2 ? std::uint8_t(map_mask) : seq[i & 7]; }
    std::uint8_t gc_reg(int i) const {
        i &= 15;
        return i == 4 ? std::uint8_t(read_map) : i == 8 ? std::uint8_t(bit_mask) : gc[i];
    }

    // Derived from the registers above whenever they change.
    std::uint32_t bit_mask32 = 0;   // Bit Mask repeated in all four lanes
    bool fast_mem = false;          // unchained, write mode 0 replace, read mode 0, no trace
    bool fast_io = false;           // no trace: plane-select writes may skip the slow path
    bool tracing = false;           // every access is recorded (tests)
    bool access_by_access = false;  // no batched runs or fused accesses (MachineConfig)

    // The virtual clock, in nanoseconds since power-on, kept as a count down: `left`
    // nanoseconds until `count_to`, which is the next deadline, or a moment 2^62 ns
    // ahead when that is further (so that `left` never leaves the range of its type).
    // An access then moves the clock and learns whether it ends before the deadline
    // in one subtraction; clock_now() gives the time. The next moment the machine must
    // act on its own is `deadline` (the next start of vertical retrace).
    std::int64_t left = 0;
    std::uint64_t count_to = 0;
    std::uint64_t deadline = ~std::uint64_t{0};
    // The deadline as the short memory path sees it: 0 while that path is closed
    // (chained or other write modes, tracing), so one comparison decides both.
    std::uint64_t mem_deadline = 0;
    // The deadline as the batched runs and fused accesses see it: 0 while they are
    // closed (the memory short path closed, or the machine run access by access).
    std::uint64_t batch_deadline = 0;

    // The deadline as the fused pixel write sees it: the batches' deadline while Bit
    // Mask is FFh (a write is then a plain byte store), else 0.
    std::uint64_t store_deadline = 0;

    // What one access costs, from the machine-speed model (speed.h), and the pairs of
    // the fused pixel accesses, summed once (set_access_costs).
    std::uint64_t cost_io = 0;
    std::uint64_t cost_vmem = 0;
    std::uint64_t cost_out_write = 0;
    std::uint64_t cost_out_read = 0;
    // The same costs as each short path takes them off `left`: the cost while the path
    // is open, kClockShut while it is closed (so that the subtraction always says the
    // deadline is met, and the access goes the ordinary way).
    std::int64_t gate_read = 0;        // video_read (the short memory path)
    std::int64_t gate_write = 0;       // video_write
    std::int64_t gate_point_read = 0;  // the fused pixel read (the batches' path)
    std::int64_t gate_point_write = 0; // the fused pixel write (and Bit Mask FFh)

    // Video memory that a frame held for later still shows (vga.h, Vga::hold), by
    // blocks of kHeldBlockWords offsets: nonzero where a write must first have the held
    // frames keep what they show. `holding` is set while any block is.
    bool holding = false;
    std::uint8_t held[256] = {};
};

inline constexpr unsigned kHeldBlockShift = 8;  // 256 offsets (1 KiB of the planes) a block

static_assert(offsetof(Hot, map_mask32) == offsetof(Hot, map_mask) + 4 && offsetof(Hot, map_mask) % 8 == 0,
              "Map Mask and its lanes are one 8-byte pair");

extern Hot hot;

// The cost of each kind of access, as the machine's cost table has it. The single
// accesses of pc.h spend these, and the batched runs count their accesses in them, so
// that a run done at once costs what the same accesses cost one by one.
inline std::uint64_t cost_out() { return hot.cost_io; }
inline std::uint64_t cost_in() { return hot.cost_io; }
inline std::uint64_t cost_read() { return hot.cost_vmem; }
inline std::uint64_t cost_write() { return hot.cost_vmem; }

// Off the short paths. The deadline and the slow window accesses are rare and marked
// cold; the port paths are not, since routines write index ports on every call and a
// call to a cold function would make the whole routine look cold to the compiler.
[[gnu::cold]] void reach_deadline();
void io_write8(std::uint16_t port, std::uint8_t value);
void io_write16(std::uint16_t port, std::uint16_t value);
std::uint8_t io_read8(std::uint16_t port);
void vmem_write_slow(std::uint16_t offset, std::uint8_t value);
std::uint8_t vmem_read_slow(std::uint16_t offset);
// The whole of a window access off the short path: time, deadline, then the access.
[[gnu::cold]] void video_write_slow(std::uint16_t offset, std::uint8_t value);
[[gnu::cold]] std::uint8_t video_read_slow(std::uint16_t offset);
void derive_fast_state();
void video_movsb_slow(std::uint16_t dest, std::uint16_t src, std::uint32_t count);
void video_copy_masked_slow(std::uint16_t dest, std::uint16_t src, const std::uint8_t* masks,
                            std::uint32_t count);

// Before video memory changes. The held frames that show a block about to change take
// their copy of that block, which is not watched any more: so each of these costs a
// compare, and the first write after a retrace into a block a held frame shows costs
// the copy of that block.
[[gnu::cold]] void keep_held_frames();  // every block watched
[[gnu::cold]] void keep_held_block(unsigned block);
// Offsets first .. first + count - 1 (wrapping at 65,536) are about to be written.
void keep_held_frames_at(std::uint32_t first, std::uint32_t count);
inline void before_write(std::uint16_t offset) {
    if (hot.held[offset >> kHeldBlockShift]) [[unlikely]]
        keep_held_block(unsigned(offset >> kHeldBlockShift));
}
// The same for the bytes at .. at + n - 1 of video memory as bytes (plane p of offset o
// is byte 4 o + p), wrapping at its end.
inline void before_write_bytes(std::size_t at, std::size_t n) {
    if (hot.holding && n) [[unlikely]]
        keep_held_frames_at(std::uint32_t(at >> 2), std::uint32_t(((at + n - 1) >> 2) - (at >> 2) + 1));
}
inline void before_write_words(std::uint32_t first, std::uint32_t count) {
    if (hot.holding && count) [[unlikely]]
        keep_held_frames_at(first, count);
}
// Before a run that may write anywhere in video memory.
inline void before_write_anywhere() {
    if (hot.holding) [[unlikely]]
        keep_held_frames();
}

// A 4-bit plane mask as byte lanes: bit p set gives lane p all ones.
inline constexpr std::uint32_t expand_planes_slow(unsigned mask) {
    return ((mask & 1u) ? 0x000000FFu : 0u) | ((mask & 2u) ? 0x0000FF00u : 0u) |
           ((mask & 4u) ? 0x00FF0000u : 0u) | ((mask & 8u) ? 0xFF000000u : 0u);
}
inline constexpr std::uint32_t kPlaneLanes[16] = {
    expand_planes_slow(0),  expand_planes_slow(1),  expand_planes_slow(2),  expand_planes_slow(3),
    expand_planes_slow(4),  expand_planes_slow(5),  expand_planes_slow(6),  expand_planes_slow(7),
    expand_planes_slow(8),  expand_planes_slow(9),  expand_planes_slow(10), expand_planes_slow(11),
    expand_planes_slow(12), expand_planes_slow(13), expand_planes_slow(14), expand_planes_slow(15)};
inline constexpr std::uint32_t expand_planes(std::uint8_t mask) { return kPlaneLanes[mask & 15]; }

// ------------------------------------------------------------------ the clock
//
// The furthest `count_to` lies ahead of the clock, and what a closed short path takes
// off `left`: more than `left` can hold, and small enough that the subtraction cannot
// overflow. 2^62 ns is about 146 years; after so long without a deadline the short
// paths only close, and the first slow access counts again (reach_deadline).
inline constexpr std::int64_t kClockReach = std::int64_t{1} << 62;
inline constexpr std::int64_t kClockShut = kClockReach;

inline std::uint64_t clock_now() { return hot.count_to - std::uint64_t(hot.left); }
// The count to the deadline, from the time `now`.
inline void count_to_deadline(std::uint64_t now) {
    const std::uint64_t room = hot.deadline > now ? std::min<std::uint64_t>(hot.deadline - now, kClockReach) : 0;
    hot.count_to = now + room;
    hot.left = std::int64_t(room);
}
inline void clock_set(std::uint64_t t) { count_to_deadline(t); }
inline void clock_add(std::uint64_t ns) { hot.left -= std::int64_t(ns); }
// The time from now until `path_deadline`, one of the deadlines above (0 while its
// path is closed): 0 once it has come, and at most what the count holds.
inline std::uint64_t time_left(std::uint64_t path_deadline) {
    return path_deadline != 0 && hot.left > 0 ? std::uint64_t(hot.left) : 0;
}
// Whether what takes `ns` from now ends before `path_deadline`, so taken; false where
// the count ends short of the deadline, so that the work goes the ordinary way.
inline bool ends_in_time(std::uint64_t ns, std::uint64_t path_deadline) {
    return path_deadline != 0 && std::int64_t(ns) < hot.left;
}
// Takes `gate` (a gate_* cost) off the count: true when the access ends before the
// deadline and its path is open, and the clock has moved; else the clock is as it was.
inline bool clock_take(std::int64_t gate) {
#if defined(__GNUC__) && defined(__x86_64__) && !defined(GLIMWAVE_PORTABLE_CLOCK)
    // The subtraction in memory and its flags as the branch: left to itself the
    // compiler loads the count, subtracts, stores and tests, three more instructions.
    asm goto("subq %1, %0\n\tjle %l[met]" : "+m"(hot.left) : "r"(gate) : "cc" : met);
    return true;
met:
    hot.left += gate;
    return false;
#else
    if ((hot.left -= gate) > 0) [[likely]]
        return true;
    hot.left += gate;
    return false;
#endif
}

// The fused pixel write's cost as it takes it: open with the batches' path (`batch`),
// Bit Mask FFh (a write is then a plain byte store) and no frame held (set_holding).
inline void set_point_write_gate(bool batch) {
    hot.gate_point_write =
        batch && hot.bit_mask == 0xFF && !hot.holding ? std::int64_t(hot.cost_out_write) : kClockShut;
}
// The short paths' costs as they take them, from which are open (see Hot).
inline void set_gates() {
    const bool mem = hot.fast_mem, batch = mem && hot.fast_io && !hot.access_by_access;
    hot.gate_read = mem ? std::int64_t(hot.cost_vmem) : kClockShut;
    hot.gate_write = hot.gate_read;
    hot.gate_point_read = batch ? std::int64_t(hot.cost_out_read) : kClockShut;
    set_point_write_gate(batch);
}

// Whether any block is watched. While one is, the fused pixel write's path is shut and
// its writes go the ordinary way, whose write asks the watch: so that path stores with
// no check of its own.
inline void set_holding(bool on) {
    hot.holding = on;
    set_point_write_gate(hot.batch_deadline != 0);
}
inline void set_deadline(std::uint64_t t) {
    const std::uint64_t now = clock_now();
    hot.deadline = t;
    hot.mem_deadline = hot.fast_mem ? t : 0;
    hot.batch_deadline = hot.fast_mem && hot.fast_io && !hot.access_by_access ? t : 0;
    hot.store_deadline = hot.bit_mask == 0xFF ? hot.batch_deadline : 0;
    set_gates();
    count_to_deadline(now);
}

// Video memory as bytes: plane p of offset o is byte 4 o + p, so the pixels of a row
// of a page are consecutive bytes.
inline std::uint8_t* vram_bytes() { return reinterpret_cast<std::uint8_t*>(hot.vram); }
inline constexpr std::size_t kWindowBytes = std::size_t(0x10000) * 4;

inline void set_access_costs(std::uint64_t io, std::uint64_t vmem) {
    hot.cost_io = io;
    hot.cost_vmem = vmem;
    hot.cost_out_write = cost_out() + cost_write();
    hot.cost_out_read = cost_out() + cost_read();
    set_gates();
}

// The clock moved by `ns`; the deadline met, if it now is (a count that has run out
// short of the deadline only counts again).
inline void spend(std::uint64_t ns) {
    clock_add(ns);
    if (hot.left <= 0) [[unlikely]]
        reach_deadline();
}

inline void set_map_mask(std::uint32_t v) {
    v &= 0x0F;  // the register has four bits; the upper half of 11h..88h falls away
    hot.map_mask = v;
    hot.map_mask32 = kPlaneLanes[v];
}

inline void set_bit_mask(std::uint32_t v) {
    v &= 0xFF;
    hot.bit_mask = v;
    hot.bit_mask32 = v * 0x01010101u;
    hot.store_deadline = v == 0xFF ? hot.batch_deadline : 0;
    set_point_write_gate(hot.batch_deadline != 0);
}

}  // namespace pc::detail
