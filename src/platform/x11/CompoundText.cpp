#include "platform/x11/CompoundText.h"

#include <QByteArray>
#include <QStringDecoder>

namespace platform::x11 {
namespace {

constexpr unsigned char kEsc = 0x1B, kCsi = 0x9B, kStx = 0x02;
constexpr char16_t kReplacement = u'\uFFFD';

enum class Kind { Ascii, JisRoman, JisKatakana, Latin1, Converted, Unknown };

// A character set designated into GL (bytes 0x21-0x7E) or GR (0xA0-0xFF).
struct Charset {
    Kind kind = Kind::Unknown;
    const char* encoding = nullptr; // Converted: the decoder that reads its EUC form
    int width = 1;                  // bytes per character
    char lead = 0;                  // put before each character in the EUC form
};

// ESC ( F and ESC ) F: sets of 94 characters.
Charset set94(unsigned char f)
{
    switch (f) {
    case 'B':
        return {Kind::Ascii};
    case 'J':
        return {Kind::JisRoman};
    case 'I':
        return {Kind::JisKatakana};
    default:
        return {};
    }
}

// ESC - F: sets of 96 characters, the upper halves of ISO 8859.
Charset set96(unsigned char f)
{
    auto converted = [](const char* name) { return Charset{Kind::Converted, name}; };
    switch (f) {
    case 'A':
        return {Kind::Latin1};
    case 'B':
        return converted("ISO-8859-2");
    case 'C':
        return converted("ISO-8859-3");
    case 'D':
        return converted("ISO-8859-4");
    case 'F':
        return converted("ISO-8859-7");
    case 'G':
        return converted("ISO-8859-6");
    case 'H':
        return converted("ISO-8859-8");
    case 'L':
        return converted("ISO-8859-5");
    case 'M':
        return converted("ISO-8859-9");
    case 'T':
        return converted("TIS-620");
    case 'V':
        return converted("ISO-8859-10");
    case 'Y':
        return converted("ISO-8859-13");
    case '_':
        return converted("ISO-8859-14");
    case 'b':
        return converted("ISO-8859-15");
    case 'f':
        return converted("ISO-8859-16");
    default:
        return {};
    }
}

// ESC $ ( F, ESC $ ) F and ESC $ F: sets of 94 x 94 characters.
Charset set94x94(unsigned char f)
{
    switch (f) {
    case 'A':
        return {Kind::Converted, "EUC-CN", 2}; // GB 2312
    case '@':
    case 'B':
        return {Kind::Converted, "EUC-JP", 2}; // JIS X 0208
    case 'C':
        return {Kind::Converted, "EUC-KR", 2}; // KS C 5601
    case 'D':
        return {Kind::Converted, "EUC-JP", 2, char(0x8F)}; // JIS X 0212
    default:
        return {Kind::Unknown, nullptr, 2};
    }
}

class Decoder {
public:
    explicit Decoder(std::string_view in) : in_(in) {}

    QString run()
    {
        while (p_ < in_.size()) {
            const unsigned char b = byte(p_++);
            if (b == kEsc) {
                escape();
            } else if (b == kCsi) {
                skipControlSequence();
            } else if (b == '\t' || b == '\n' || b == ' ') {
                text(QChar(b));
            } else if (b > 0x20 && b < 0x7F) {
                put(gl_, b);
            } else if (b >= 0xA0) {
                put(gr_, b);
            }
            // Other control characters carry nothing.
        }
        flush();
        return out_;
    }

private:
    unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(in_[i]); }

    void text(QChar c)
    {
        flush();
        out_ += c;
    }

    void put(const Charset& set, unsigned char b)
    {
        const unsigned char low = b & 0x7F;
        switch (set.kind) {
        case Kind::Ascii:
            text(QChar(low));
            return;
        case Kind::JisRoman:
            text(low == 0x5C ? QChar(0x00A5) : low == 0x7E ? QChar(0x203E) : QChar(low));
            return;
        case Kind::JisKatakana:
            text(low >= 0x21 && low <= 0x5F ? QChar(0xFF61 + (low - 0x21)) : QChar(kReplacement));
            return;
        case Kind::Latin1:
            text(QChar(b | 0x80));
            return;
        case Kind::Unknown:
            // One replacement per character of the unknown set.
            if (set.width == 1 || !half_)
                text(QChar(kReplacement));
            half_ = set.width == 2 && !half_;
            return;
        case Kind::Converted:
            if (pendingEncoding_ != set.encoding) {
                flush();
                pendingEncoding_ = set.encoding;
            }
            if (set.width == 2 && !half_) {
                charStart_ = pending_.size();
                if (set.lead)
                    pending_ += set.lead;
            }
            pending_ += char(b | 0x80);
            half_ = set.width == 2 && !half_;
            return;
        }
    }

    // The bytes gathered for a converted set; a character cut short
    // becomes a replacement.
    void flush()
    {
        const bool cut = half_ && pendingEncoding_;
        if (cut)
            pending_.truncate(charStart_);
        if (!pending_.isEmpty()) {
            QStringDecoder decode(pendingEncoding_, QStringDecoder::Flag::Stateless);
            out_ += decode.isValid() ? QString(decode(pending_)) : QString(QChar(kReplacement));
        }
        if (cut)
            out_ += QChar(kReplacement);
        pending_.clear();
        pendingEncoding_ = nullptr;
        half_ = false;
    }

    void escape()
    {
        flush();
        // Intermediate bytes, then the final byte.
        const std::size_t start = p_;
        while (p_ < in_.size() && byte(p_) >= 0x20 && byte(p_) <= 0x2F)
            ++p_;
        if (p_ >= in_.size())
            return;
        const std::string_view between = in_.substr(start, p_ - start);
        const unsigned char f = byte(p_++);
        if (between == "(")
            gl_ = set94(f);
        else if (between == ")")
            gr_ = set94(f);
        else if (between == "-")
            gr_ = set96(f);
        else if (between == "$(" || (between == "$" && f >= '@' && f <= 'B'))
            gl_ = set94x94(f);
        else if (between == "$)")
            gr_ = set94x94(f);
        else if (between == "%" && f == 'G')
            utf8Segment();
        else if (between == "%/" && f >= '0' && f <= '4')
            extendedSegment(f - '0');
        // Anything else (direction, revision) changes nothing we show.
    }

    void skipControlSequence()
    {
        while (p_ < in_.size() && byte(p_) >= 0x20 && byte(p_) <= 0x3F)
            ++p_;
        if (p_ < in_.size())
            ++p_; // the final byte
    }

    // ESC % G ... ESC % @: UTF-8 in between.
    void utf8Segment()
    {
        const std::size_t end = in_.find("\x1b%@", p_);
        const std::string_view segment = in_.substr(p_, end == std::string_view::npos ? std::string_view::npos : end - p_);
        out_ += QString::fromUtf8(segment.data(), qsizetype(segment.size()));
        p_ = end == std::string_view::npos ? in_.size() : end + 3;
    }

    // ESC % / d M L name STX data: a set named by its X font encoding, the
    // two bytes M L giving the length of name, STX and data.
    void extendedSegment(int octets)
    {
        if (in_.size() - p_ < 2) {
            p_ = in_.size();
            return;
        }
        const std::size_t length = std::size_t(byte(p_) & 0x7F) * 128 + (byte(p_ + 1) & 0x7F);
        p_ += 2;
        const std::string_view segment = in_.substr(p_, length);
        p_ += segment.size();
        const std::size_t stx = segment.find(char(kStx));
        if (stx == std::string_view::npos)
            return;
        const QByteArray name = QByteArray(segment.data(), qsizetype(stx)).toLower();
        const QByteArray data(segment.data() + stx + 1, qsizetype(segment.size() - stx - 1));
        QByteArray encoding;
        if (name == "iso10646-1")
            encoding = octets == 2 ? "UTF-16BE" : octets == 4 ? "UTF-32BE" : "UTF-8";
        else
            encoding = name.endsWith("-0") ? name.chopped(2) : name; // big5-0, gbk-0, koi8-r
        QStringDecoder decode(encoding.constData(), QStringDecoder::Flag::Stateless);
        out_ += decode.isValid() ? QString(decode(data)) : QString(QChar(kReplacement));
    }

    std::string_view in_;
    std::size_t p_ = 0;
    Charset gl_{Kind::Ascii};
    Charset gr_{Kind::Latin1};
    QString out_;
    QByteArray pending_;
    const char* pendingEncoding_ = nullptr;
    bool half_ = false;        // the first byte of a two-byte character is in
    qsizetype charStart_ = 0;  // where that character begins in pending_
};

} // namespace

QString decodeCompoundText(std::string_view bytes) { return Decoder(bytes).run(); }

} // namespace platform::x11
