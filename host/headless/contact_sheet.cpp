#include "contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "png_file.h"
#include "rom_tables.h"

namespace gw::host {

// ------------------------------------------------------------- pictures

CompactPicture CompactPicture::from(const std::uint32_t* rgb, std::size_t n, std::uint64_t time_ns) {
    CompactPicture p;
    p.time_ns = time_ns;
    p.pixels.resize(n);
    // Colour to index through a small open-addressed table; a run of one colour skips it.
    constexpr std::size_t kSlots = 1024;
    std::array<std::uint32_t, kSlots> keys;
    std::array<std::int16_t, kSlots> values;
    values.fill(-1);
    int colours = 0;
    std::uint32_t last = ~0u;
    std::uint8_t last_index = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = rgb[i] & 0xFFFFFF;
        if (c != last) {
            std::size_t h = (c * 2654435761u) >> 22;
            while (values[h] >= 0 && keys[h] != c) h = (h + 1) % kSlots;
            if (values[h] < 0) {
                if (colours < 256) {
                    keys[h] = c;
                    values[h] = std::int16_t(colours);
                    p.palette[colours++] = c;
                } else {
                    // More than the adapter can show: the nearest colour kept.
                    int best = 0, best_d = 1 << 30;
                    for (int k = 0; k < 256; ++k) {
                        const std::uint32_t q = p.palette[k];
                        const int dr = int(q >> 16) - int(c >> 16), dg = int((q >> 8) & 255) - int((c >> 8) & 255),
                                  db = int(q & 255) - int(c & 255);
                        const int d = dr * dr + dg * dg + db * db;
                        if (d < best_d) best_d = d, best = k;
                    }
                    keys[h] = c;
                    values[h] = std::int16_t(best);
                }
            }
            last = c;
            last_index = std::uint8_t(values[h]);
        }
        p.pixels[i] = last_index;
    }
    return p;
}

// ------------------------------------------------------------- the sheet

namespace {

void draw_text(std::uint32_t* line, int x, int glyph_row, const std::string& text, std::uint32_t ink) {
    for (unsigned char c : text) {
        const std::uint8_t bits = pc::rom::font_8x8[8 * c + glyph_row];
        for (int b = 0; b < 8; ++b)
            if (bits & (0x80 >> b)) line[x + b] = ink;
        x += 8;
    }
}

}  // namespace

std::string ContactSheet::label(int number, const std::string& name, int column, std::uint64_t time_ns) {
    constexpr std::size_t room = kCellWidth / 8;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", time_ns / 1e9);
    std::string left;
    if (column == 0) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d ", number);
        left = prefix;
        for (unsigned char c : name) left += (c >= 32 && c < 127) ? char(c) : '?';
        const std::size_t most = room - std::strlen(time) - 1;
        if (left.size() > most) left = left.substr(0, most - 1) + "~";
    }
    return left + std::string(room - left.size() - std::strlen(time), ' ') + time;
}

bool ContactSheet::prepare() {
    std::string error;
    if (out_.open(error)) return true;
    say("--contact-sheet: " + error);
    return false;
}

ContactSheet::Cell ContactSheet::cell_picture(const pc::HeldFrame& h) {
    Cell cell;
    cell.time_ns = h.time_ns();
    const pc::Frame f = h ? h.frame() : pc::Frame{};
    if (f.pixels && f.width == kCellWidth && f.height == kCellHeight) {
        // The frame's picture as it stands: composed here, kept while the handle lives.
        cell.held = h;
        cell.pixels = f.pixels;
        return cell;
    }
    auto scaled = std::make_shared<HeldPicture>(kCellWidth, kCellHeight);
    if (f.pixels) scaled->take(f.pixels, f.width, f.height);
    cell.pixels = scaled->data();
    cell.scaled = std::move(scaled);
    return cell;
}

void ContactSheet::shown(const pc::HeldFrame& h) {
    shown_ = h;
    if (frames_++ % stride_ != 0 || rows() >= kMostRows) return;
    samples_.push_back(h);
    if (int(samples_.size()) == kSamples) {
        for (std::size_t i = 0; 2 * i < samples_.size(); ++i) samples_[i] = std::move(samples_[2 * i]);
        samples_.resize(samples_.size() / 2);
        stride_ *= 2;
    }
}

void ContactSheet::checkpoint(const std::string& name, std::uint64_t time_ns) {
    const std::uint64_t since = since_;
    since_ = time_ns;
    std::vector<pc::HeldFrame> samples = std::move(samples_);
    samples_.clear();
    frames_ = 0;
    stride_ = 1;
    if (rows() >= kMostRows) {
        if (left_out_++ == 0)
            say("--contact-sheet: the sheet holds " + std::to_string(kMostRows) + " rows; checkpoint " +
                std::to_string(kMostRows + 1) + " ('" + name + "') and those after it are left out");
        return;
    }
    auto made = std::make_shared<Row>();
    Row& row = *made;
    row.name = name;
    // The cells' frames, each picture taken from the adapter once, to be composed on a
    // worker with the row.
    std::vector<std::pair<pc::HeldFrame, pc::HeldFrame>> taken;  // shown, taken away
    const auto cell_of = [&taken](const pc::HeldFrame& h) {
        auto same = std::find_if(taken.begin(), taken.end(), [&h](const auto& t) { return t.first.same_picture(h); });
        if (same == taken.end()) same = taken.insert(taken.end(), {h, h.detached()});
        return Cell{same->second, nullptr, nullptr, h.time_ns()};
    };
    const Cell last = cell_of(shown_);
    const pc::HeldFrame* before = nullptr;
    for (int k = 1; k < kColumns; ++k) {
        // The picture shown at that moment: the last kept at or before it.
        const std::uint64_t at = since + (time_ns - since) * std::uint64_t(k) / kColumns;
        const pc::HeldFrame* pick = nullptr;
        for (const pc::HeldFrame& s : samples)
            if (s.time_ns() <= at) pick = &s;
        if (!pick) row.cells.push_back(last);
        else if (before && *pick == *before) row.cells.push_back(row.cells.back());
        else row.cells.push_back(cell_of(*pick));
        before = pick;
    }
    row.cells.push_back(last);
    // The margin above the row and the row: complete, so made now, on a worker. The
    // sheet lets go of the row above, which only that piece still needs.
    std::shared_ptr<const Row> above = std::move(last_row_);
    last_row_ = std::move(made);
    ++rows_;
    add_piece((rows_ - 1) * kPitchY, rows_ * kPitchY, std::move(above), last_row_);
}

void ContactSheet::Row::make() const {
    std::call_once(made, [this] {
        pictures.reserve(cells.size());
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Cells of one picture share it.
            std::size_t k = 0;
            while (k < c && !cells[k].held.same_picture(cells[c].held)) ++k;
            pictures.push_back(k < c ? pictures[k] : cell_picture(cells[c].held));
            pictures.back().time_ns = cells[c].time_ns;
        }
    });
}

int ContactSheet::height() const {
    return kMargin + std::max(1, rows()) * kPitchY;
}

void ContactSheet::add_piece(int first, int end, std::shared_ptr<const Row> above, std::shared_ptr<const Row> here) {
    const int r = first / kPitchY;
    // In parts, so that the last row's, made at the end, is made on every worker at once.
    for (int k = 0; k < kPartsPerRow; ++k) {
        const int from = first + (end - first) * k / kPartsPerRow, to = first + (end - first) * (k + 1) / kPartsPerRow;
        if (from == to) continue;
        png_.add(from, to, [r, above, here](int y, std::uint32_t* line) {
            compose_line(y, line, [&](int i) { return i == r ? here.get() : i == r - 1 ? above.get() : nullptr; });
        });
    }
}

template <typename RowAt>
void ContactSheet::compose_line(int y, std::uint32_t* line, RowAt row_at) {
    std::fill(line, line + width(), kBackground);
    if (y < kMargin) return;
    const int r = (y - kMargin) / kPitchY, in = (y - kMargin) % kPitchY;
    const Row* at = row_at(r);
    if (!at || in >= kCellHeight + kLabelHeight) return;
    const Row& row = *at;
    row.make();
    for (int c = 0; c < kColumns; ++c) {
        const int x0 = kMargin + c * (kCellWidth + kMargin);
        const Cell& p = row.pictures[std::size_t(c)];
        if (in < kCellHeight) {
            std::memcpy(line + x0, p.pixels + std::size_t(in) * kCellWidth, kCellWidth * sizeof *line);
        } else {
            const int glyph_row = in - kCellHeight - (kLabelHeight - 8) / 2;
            if (glyph_row >= 0 && glyph_row < 8)
                draw_text(line, x0, glyph_row, label(r + 1, row.name, c, p.time_ns), kInk);
        }
    }
}

bool ContactSheet::finish() {
    std::string error;
    // The margin below the last row (or, with none, an empty row).
    add_piece(rows() * kPitchY, height(), std::move(last_row_), nullptr);
    if (!png_.write(out_.writing(), error)) {
        error = path_ + ": " + error;
    } else if (out_.commit(error)) {
        return true;
    }
    out_.discard();
    say("--contact-sheet: " + error);
    return false;
}

}  // namespace gw::host
