#include "core/formats/CursorFile.h"

#include "core/Error.h"
#include "core/formats/ByteIO.h"
#include "core/formats/FileIO.h"
#include "core/formats/Ico.h"

#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace core {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr const char* kInvalid = "Invalid cursor format.";

struct Chunk {
    char id[5] = {};
    Bytes data;
};

bool isChunkId(const std::uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

bool isKnown(const std::uint8_t* p, std::initializer_list<const char*> known)
{
    for (const char* id : known)
        if (std::memcmp(p, id, 4) == 0)
            return true;
    return false;
}

// The chunks of a RIFF container body. A size past the end is cut to what
// is there; odd sizes are padded to a word. Writers get sizes wrong: when a
// chunk's stated end lands on no chunk id, the next known id at an even
// offset after the chunk's header is where the next chunk starts, and the
// chunk ends there.
std::vector<Chunk> chunks(Bytes body, std::initializer_list<const char*> known)
{
    std::vector<Chunk> out;
    std::size_t p = 0;
    while (body.size() - p >= 8) {
        Chunk c;
        std::memcpy(c.id, body.data() + p, 4);
        const std::size_t start = p + 8;
        std::size_t size = std::min<std::size_t>(le32(body.data() + p + 4), body.size() - start);
        std::size_t next = start + size + (size & 1);
        if (next + 8 <= body.size() && !isChunkId(body.data() + next)) {
            std::size_t q = start;
            while (q + 8 <= body.size() && !isKnown(body.data() + q, known))
                q += 2;
            if (q + 8 <= body.size()) {
                size = q - start;
                next = q;
            }
        }
        c.data = body.subspan(start, size);
        out.push_back(c);
        p = next;
        if (p > body.size())
            break;
    }
    return out;
}

bool is(const Chunk& c, const char* id) { return std::memcmp(c.id, id, 4) == 0; }

CursorImage firstFrame(Bytes file)
{
    const std::size_t riffSize = std::min<std::size_t>(le32(file.data() + 4), file.size() - 8);
    if (riffSize < 4 || std::memcmp(file.data() + 8, "ACON", 4) != 0)
        throw EOpenFile(kInvalid);
    std::vector<Bytes> frames;
    std::optional<std::uint32_t> firstStep;
    for (const Chunk& c : chunks(file.subspan(12, riffSize - 4), {"anih", "rate", "seq ", "LIST"})) {
        if (is(c, "seq ") && c.data.size() >= 4) {
            firstStep = le32(c.data.data());
        } else if (is(c, "LIST") && c.data.size() >= 4 && std::memcmp(c.data.data(), "fram", 4) == 0) {
            for (const Chunk& f : chunks(c.data.subspan(4), {"icon"}))
                if (is(f, "icon"))
                    frames.push_back(f.data);
        }
    }
    if (frames.empty())
        throw EOpenFile(kInvalid);
    // The first step of the sequence, or the first frame without one.
    const std::size_t index = firstStep && *firstStep < frames.size() ? *firstStep : 0;
    return readIcon(frames[index]);
}

} // namespace

CursorImage readCursor(std::span<const std::uint8_t> data)
{
    try {
        if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0)
            return firstFrame(data);
        return readIcon(data);
    } catch (const EInvalidImage&) {
        throw EOpenFile(kInvalid);
    }
}

CursorImage loadCursor(const std::string& path)
{
    std::vector<std::uint8_t> data;
    try {
        data = readFile(path);
    } catch (const EOpenFile& e) {
        if (std::string(e.what()) == "File not found!")
            throw;
        throw EOpenFile(kInvalid);
    }
    return readCursor(data);
}

} // namespace core
