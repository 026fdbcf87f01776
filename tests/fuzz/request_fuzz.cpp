// The requests of later starts on arbitrary bytes, as the running copy reads them from its
// socket: the request line, then the bytes its " +N" announces. The bytes come in pieces of
// sizes taken from the input; what is read does not depend on them. A request read is within
// the limits, and sent again as a later start sends it, reads back the same.
#include "fuzzsupport.h"
#include "platform/desktop/instance.h"
#include <algorithm>

namespace {

struct Read {
    plat::RequestReader::State state;
    QByteArray line, payload;
    bool operator==(const Read&) const = default;
};

// The bytes given in pieces: each piece no longer than the reader's room, and no longer than
// the next of sizes (taken round and round; 0 means as much as there is room for).
Read readInPieces(const QByteArray& bytes, const QByteArray& sizes) {
    plat::RequestReader reader;
    qsizetype at = 0, next = 0;
    while (reader.state() == plat::RequestReader::Reading && at < bytes.size()) {
        fuzz::check(reader.room() > 0, "a reader that takes nothing more");
        qint64 n = std::min<qint64>(reader.room(), bytes.size() - at);
        if (!sizes.isEmpty()) {
            const int size = std::uint8_t(sizes[next++ % sizes.size()]);
            if (size > 0) n = std::min<qint64>(n, size);
        }
        reader.take(bytes.mid(at, qsizetype(n)));
        at += qsizetype(n);
    }
    return {reader.state(), reader.line(), reader.takePayload()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const Read whole = readInPieces(bytes, {});
    // The piece sizes: the input's first bytes, and one byte at a time.
    fuzz::check(readInPieces(bytes, bytes.left(16)) == whole,
                "a request read in other pieces reads differently");
    if (bytes.size() <= 4096)
        fuzz::check(readInPieces(bytes, QByteArray(1, '\1')) == whole,
                    "a request read bytewise reads differently");
    if (whole.state != plat::RequestReader::Whole) return 0;

    fuzz::check(!whole.line.contains('\n') && whole.line.size() < plat::MaxRequestLine,
                "a request line with a line end or too long");
    fuzz::check(whole.payload.size() <= plat::MaxRequestPayload, "a payload beyond the limit");
    const Read again = readInPieces(plat::requestBytes(whole.line, whole.payload), {});
    fuzz::check(again == whole, "a request sent again reads back differently");
    return 0;
}
