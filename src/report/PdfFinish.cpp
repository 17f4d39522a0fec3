#include "report/PdfFinish.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFXRefEntry.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace zrep {
namespace {

const std::string kMsgUnreadable = "el PDF dibujado no se pudo leer";
const std::string kMsgLayout = "el PDF dibujado no tiene la forma que escribe Cairo";
const std::string kMsgContent = "el contenido de la página %1 no se pudo leer";
const std::string kMsgStructure = "la estructura del PDF dibujado no es la de las vistas dibujadas";

const std::string kPagination = kPaginationTag;
const std::string kPaginationArtifact = "/Artifact << /Type /Pagination /Subtype /Header >> BDC\n";
const std::string kLayoutArtifact = "/Artifact BMC\n";

// Page contents are compressed again faster than Cairo does: a long list has
// megabytes of them, and the file grows by a few per cent only.
constexpr int kCompressionLevel = 1;
constexpr unsigned kMaxThreads = 8;

[[noreturn]] void fail(const std::string& what, const std::string& detail = {})
{
    throw PdfFinishError(detail.empty() ? what : what + " (" + detail + ")");
}

std::string pageMessage(const std::string& text, int page)
{
    std::string m = text;
    m.replace(m.find("%1"), 2, std::to_string(page));
    return m;
}

bool isLanguageTag(const std::string& tag)
{
    if (tag.empty()) return false;
    for (char c : tag)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Page content

// A marked-content sequence of an element, as Cairo opened it.
struct Sequence {
    std::string Tag;  // without its slash
    int Mcid;
};

// A sequence opened again after an artifact: its element gets the new MCID.
struct Reopening {
    int Mcid, NewMcid;
};

struct PageContent {
    QPDFObjectHandle Stream;
    std::string Data;  // decoded content, then the finished content, compressed
    bool Encoded = false;
    // The finished content kept in the scratch file instead of Data.
    bool Kept = false;
    std::size_t KeptAt = 0, KeptSize = 0;
    int FirstNewMcid = 0;
    std::vector<Sequence> Sequences;
    std::vector<Reopening> Reopenings;
};

// What a content stream's operator does, as far as the rewriting cares.
enum class Op { Path, Paint, Clip, Content, BeginText, EndText, BeginMarked, EndMarked, Other };

Op classify(const std::string& op)
{
    const char a = op.empty() ? 0 : op[0], b = op.size() > 1 ? op[1] : 0;
    if (op.size() > 3) return Op::Other;
    if (op.size() == 1) {
        switch (a) {
        case 'm':
        case 'l':
        case 'c':
        case 'v':
        case 'y':
        case 'h':
        case 'W': return Op::Path;
        case 'S':
        case 's':
        case 'f':
        case 'F':
        case 'B':
        case 'b': return Op::Paint;
        case 'n': return Op::Clip;  // ends a path that only clips
        default: return Op::Other;
        }
    }
    if (op.size() == 2) {
        if (b == '*' && (a == 'W')) return Op::Path;
        if (b == '*' && (a == 'f' || a == 'B' || a == 'b')) return Op::Paint;
        if (a == 'r' && b == 'e') return Op::Path;
        // Text, images, shadings: what a reader may need.
        if ((a == 'D' && b == 'o') || (a == 's' && b == 'h') || (a == 'B' && b == 'I')) return Op::Content;
        if (a == 'B' && b == 'T') return Op::BeginText;
        if (a == 'E' && b == 'T') return Op::EndText;
        return Op::Other;
    }
    if (op == "BDC" || op == "BMC") return Op::BeginMarked;
    if (op == "EMC") return Op::EndMarked;
    return Op::Other;
}

// The MCID among a BDC's operands ("/P << /MCID 3 >>"), or -1.
int mcidOf(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "/MCID") {
            int id = -1;
            const std::string& v = args[i + 1];
            if (std::from_chars(v.data(), v.data() + v.size(), id).ec != std::errc() || id < 0) return -1;
            return id;
        }
    return -1;
}

// What the plain lexer leaves to qpdf's tokenizer.
struct NotPlain {};

// The tokens of a content stream, each as it is written, for what Cairo
// writes: numbers, names, strings, arrays, dictionaries, true, false, null
// and operators. qpdf's tokenizer takes about a thousand instructions a
// token, and a long list has millions of them; this lexer finds the same
// tokens for a tenth of that and leaves anything else to qpdf's tokenizer
// (NotPlain), which then reads the page from its start: a comment, an escape
// in a name, an inline image, what only looks like a number, a token that
// qpdf reports as bad.
class PlainLexer {
public:
    explicit PlainLexer(std::string_view text) : s_(text) {}

    // The next token; false at the end. `word`: an operator.
    bool Next(std::string_view& token, bool& word)
    {
        while (i_ < s_.size() && space(s_[i_])) ++i_;
        if (i_ == s_.size()) return false;
        const std::size_t from = i_;
        word = false;
        switch (s_[i_]) {
        case '(': literal(); break;
        case '<':
            if (i_ + 1 < s_.size() && s_[i_ + 1] == '<') i_ += 2;
            else
                hex();
            break;
        case '>':
            if (i_ + 1 >= s_.size() || s_[i_ + 1] != '>') throw NotPlain();
            i_ += 2;
            break;
        case '[':
        case ']': ++i_; break;
        case '/':
            ++i_;
            regular(true);
            break;
        case ')':
        case '{':
        case '}':
        case '%': throw NotPlain();
        default:
            regular(false);
            token = s_.substr(from, i_ - from);
            word = !number(token) && token != "true" && token != "false" && token != "null";
            return true;
        }
        token = s_.substr(from, i_ - from);
        return true;
    }

private:
    static bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
    static bool delimiter(char c)
    {
        switch (c) {
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%': return true;
        default: return false;
        }
    }

    // Printable characters up to a space or a delimiter; no escape in a name.
    void regular(bool name)
    {
        for (; i_ < s_.size() && !space(s_[i_]) && !delimiter(s_[i_]); ++i_) {
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c < 0x21 || c > 0x7e || (name && c == '#')) throw NotPlain();
        }
    }

    // A number, as qpdf reads one; what only begins as one is left to qpdf.
    static bool number(std::string_view t)
    {
        const char c = t[0];
        if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
        bool point = false, digit = false;
        for (std::size_t i = (c == '+' || c == '-') ? 1 : 0; i < t.size(); ++i) {
            if (t[i] >= '0' && t[i] <= '9') digit = true;
            else if (t[i] == '.' && !point)
                point = true;
            else
                throw NotPlain();
        }
        if (!digit) throw NotPlain();
        return true;
    }

    // "( ... )", balanced parentheses, a backslash taking the next character.
    void literal()
    {
        int depth = 0;
        for (; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == '\\') {
                ++i_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++i_;
                return;
            }
        }
        throw NotPlain();
    }

    // "< ... >", hexadecimal digits and spaces.
    void hex()
    {
        for (++i_; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == '>') {
                ++i_;
                return;
            }
            if (!std::isxdigit(static_cast<unsigned char>(c)) && !space(c)) throw NotPlain();
        }
        throw NotPlain();
    }

    const std::string_view s_;
    std::size_t i_ = 0;
};

// Rewrites one page's content stream, following the input's marked content
// as it nests. Each sequence the input opens is one of:
//   Element     an element's sequence (an MCID): written once content comes
//               (text, an image), so that paths and state drawn first stay
//               out of it; closed before a painted path, which goes into an
//               artifact of ours, and opened again with a new MCID when more
//               of the element's content follows. One that never gets
//               content is written empty where it ends, so that its element
//               keeps the MCID the structure names.
//   Pagination  an element that repeats an earlier page: an artifact
//   Other       a sequence without an MCID at the top level, kept as it is
//   Inner       a sequence within another, or within an artifact of ours
// Outside every sequence, what is drawn goes into an artifact of ours.
class ContentRewriter {
public:
    // `plain`: the tokens read by PlainLexer, which may throw NotPlain; else
    // by qpdf's tokenizer.
    ContentRewriter(PageContent& page, int number, bool plain)
        : page_(page), number_(number), plain_(plain), next_(page.FirstNewMcid)
    {
    }

    void Run()
    {
        out_.reserve(page_.Data.size() + page_.Data.size() / 8);
        std::vector<std::string> args;
        if (plain_) {
            PlainLexer lexer(page_.Data);
            std::string_view token;
            bool word = false;
            while (lexer.Next(token, word)) {
                if (!word) {
                    args.emplace_back(token);
                    continue;
                }
                // An inline image's data is for qpdf's tokenizer to find.
                if (token == "ID") throw NotPlain();
                apply(std::string(token), args);
                args.clear();
            }
        } else {
            tokenize(args);
        }
        if (!args.empty() || !path_.empty() || !marks_.empty() || inText_) bad("termina a medias");
        if (artifact_) out_ += "EMC\n";
        page_.Data = std::move(out_);
    }

private:
    void tokenize(std::vector<std::string>& args)
    {
        auto in = std::make_shared<BufferInputSource>("", page_.Data);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        for (;;) {
            const QPDFTokenizer::Token t = tokenizer.readToken(in, "", true);
            const auto type = t.getType();
            if (type == QPDFTokenizer::tt_eof) break;
            if (type == QPDFTokenizer::tt_bad) bad(t.getErrorMessage());
            if (type != QPDFTokenizer::tt_word) {
                args.push_back(t.getRawValue());
                continue;
            }
            const std::string& op = t.getValue();
            if (op == "ID") inlineImage(args, tokenizer, in);
            else
                apply(op, args);
            args.clear();
        }
    }

    enum class Mark { Element, Pagination, Other, Inner };

    [[noreturn]] void bad(const std::string& detail) { fail(pageMessage(kMsgContent, number_), detail); }

    void emit(const std::vector<std::string>& args, const std::string& op)
    {
        for (const std::string& a : args) {
            out_ += a;
            out_ += ' ';
        }
        out_ += op;
        out_ += '\n';
    }

    void apply(const std::string& op, std::vector<std::string>& args)
    {
        const Op kind = classify(op);
        if (kind == Op::Path) {
            for (const std::string& a : args) {
                path_ += a;
                path_ += ' ';
            }
            path_ += op;
            path_ += '\n';
            return;
        }
        if (kind == Op::Paint || kind == Op::Clip) {
            if (path_.empty() && kind == Op::Paint) bad("un trazo sin camino");
            // A clipping path paints nothing and stays where it is.
            if (kind == Op::Paint) toArtifact();
            out_ += path_;
            emit(args, op);
            path_.clear();
            return;
        }
        if (!path_.empty()) bad("un camino sin pintar");
        if (kind == Op::BeginMarked) return begin(op, args);
        if (kind == Op::EndMarked) return end();
        if (kind == Op::Content || kind == Op::BeginText) toContent();
        if (kind == Op::BeginText) inText_ = true;
        if (kind == Op::EndText) inText_ = false;
        emit(args, op);
    }

    void begin(const std::string& op, const std::vector<std::string>& args)
    {
        const int mcid = op == "BDC" ? mcidOf(args) : -1;
        if (!marks_.empty() || artifact_) {
            if (mcid >= 0 && !marks_.empty()) bad("una secuencia marcada dentro de otra");
            if (mcid < 0) {
                // What a nested sequence holds belongs to what holds it.
                toContent();
                emit(args, op);
                marks_.push_back(Mark::Inner);
                return;
            }
            if (inText_) bad("una secuencia marcada dentro de un texto");
            out_ += "EMC\n";
            artifact_ = false;
        }
        if (mcid < 0) {
            emit(args, op);
            marks_.push_back(Mark::Other);
            return;
        }
        if (inText_) bad("una secuencia marcada dentro de un texto");
        const std::string tag = args.empty() || args.front().empty() ? std::string() : args.front().substr(1);
        page_.Sequences.push_back({tag, mcid});
        if (tag == kPagination) {
            out_ += kPaginationArtifact;
            marks_.push_back(Mark::Pagination);
            return;
        }
        open_ = args;
        mcid_ = mcid;
        opened_ = suspended_ = false;
        marks_.push_back(Mark::Element);
    }

    void end()
    {
        if (marks_.empty()) bad("un fin de secuencia marcada sin su comienzo");
        const Mark m = marks_.back();
        marks_.pop_back();
        if (m != Mark::Element) {
            out_ += "EMC\n";
            return;
        }
        if (suspended_ || opened_) out_ += "EMC\n";
        if (!opened_) {
            emit(open_, "BDC");
            out_ += "EMC\n";
        }
        opened_ = suspended_ = false;
    }

    bool inElement() const { return !marks_.empty() && marks_.front() == Mark::Element; }

    // Before a path that is painted: frames, rules and fills are no content.
    void toArtifact()
    {
        if (marks_.empty()) {
            outside();
        } else if (inElement() && !suspended_) {
            if (marks_.size() > 1) bad("un trazo dentro de una secuencia anidada");
            if (opened_) out_ += "EMC\n";
            out_ += kLayoutArtifact;
            suspended_ = true;
        }
    }

    // Before text, an image or a shading: inside an element it is the
    // element's; outside every element it is no content either.
    void toContent()
    {
        if (marks_.empty()) return outside();
        if (!inElement() || (opened_ && !suspended_)) return;
        if (suspended_) out_ += "EMC\n";
        suspended_ = false;
        if (!opened_) {
            emit(open_, "BDC");
            opened_ = true;
            return;
        }
        const int id = next_++;
        page_.Reopenings.push_back({mcid_, id});
        // The same operands, with the new MCID.
        std::vector<std::string> args = open_;
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "/MCID") args[i + 1] = std::to_string(id);
        emit(args, "BDC");
        mcid_ = id;
    }

    // Drawn outside every sequence: into an artifact of ours.
    void outside()
    {
        if (artifact_) return;
        out_ += kLayoutArtifact;
        artifact_ = true;
    }

    // "BI <dictionary> ID <data> EI": one drawing of an image. BI was taken
    // as the start of content; its dictionary's operands come with ID.
    void inlineImage(std::vector<std::string>& args, QPDFTokenizer& tokenizer, const std::shared_ptr<InputSource>& in)
    {
        char space = 0;
        if (in->read(&space, 1) != 1) bad("una imagen sin datos");
        tokenizer.expectInlineImage(in);
        const QPDFTokenizer::Token data = tokenizer.readToken(in, "", true);
        if (data.getType() != QPDFTokenizer::tt_inline_image) bad("una imagen sin fin");
        const QPDFTokenizer::Token ei = tokenizer.readToken(in, "", true);
        if (!ei.isWord("EI")) bad("una imagen sin fin");
        emit(args, "ID");
        out_.back() = space;
        out_ += data.getValue();
        out_ += "EI\n";
    }

    PageContent& page_;
    const int number_;
    const bool plain_;
    int next_;
    std::string out_, path_;
    std::vector<Mark> marks_;  // the input's open sequences
    bool artifact_ = false;    // an artifact of ours open outside every sequence
    bool inText_ = false;
    // The element whose sequence is open at the top.
    std::vector<std::string> open_;  // the operands of its BDC
    int mcid_ = -1;                  // the MCID of its latest sequence
    bool opened_ = false;            // its first sequence was written
    bool suspended_ = false;         // an artifact of ours is open within it
};

// A content stream inflated (compress false) or deflated, through zlib
// itself: its want of memory is std::bad_alloc, said as such up the call
// chain; any other failure is a content that cannot be read.
void flate(std::string& data, bool compress)
{
    z_stream z{};
    const int opened = compress ? deflateInit(&z, kCompressionLevel) : inflateInit(&z);
    if (opened == Z_MEM_ERROR) throw std::bad_alloc();
    if (opened != Z_OK) throw std::runtime_error(std::string("zlib: ") + zError(opened));
    std::string out;
    out.resize(std::max<std::size_t>(compress ? data.size() / 2 : data.size() * 4, 4096));
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    std::size_t written = 0;
    while (status == Z_OK || status == Z_BUF_ERROR) {
        if (written == out.size()) out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        z.avail_out = uInt(out.size() - written);
        const uInt before = z.avail_out;
        status = compress ? deflate(&z, Z_FINISH) : inflate(&z, Z_FINISH);
        written += before - z.avail_out;
        // Z_BUF_ERROR with room left: the input ended before the stream.
        if (status == Z_BUF_ERROR && z.avail_out > 0) break;
    }
    const std::string message = z.msg ? z.msg : zError(status);
    if (compress) deflateEnd(&z);
    else
        inflateEnd(&z);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_STREAM_END) throw std::runtime_error("zlib: " + message);
    out.resize(written);
    // A page's compressed content is kept until the file is written: not
    // the room it was made in.
    if (compress) out.shrink_to_fit();
    data = std::move(out);
}

// Up to `n` bytes of `fd` from `at` into `into`, fewer only at the file's
// end; an error is a file that cannot be read.
std::size_t readAt(int fd, char* into, std::size_t at, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, into + done, n - done, off_t(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(kMsgUnreadable, std::strerror(errno));
        if (got == 0) break;
        done += std::size_t(got);
    }
    return done;
}

// Cairo's file in the scratch file, as qpdf reads it: through a window of
// the file, so that qpdf's many small reads and seeks (every object it
// resolves) are not a system call each, as they are through a FILE.
class ScratchInput : public InputSource {
public:
    ScratchInput(int fd, std::size_t size) : fd_(fd), size_(qpdf_offset_t(size)) {}

    qpdf_offset_t findAndSkipNextEOL() override
    {
        char piece[4096];
        for (;;) {
            const qpdf_offset_t at = pos_;
            const std::size_t n = read(piece, sizeof piece);
            if (n == 0) return pos_;
            const char* end = piece + n;
            const char* eol =
                std::find_if(static_cast<const char*>(piece), end, [](char c) { return c == '\r' || c == '\n'; });
            if (eol == end) continue;
            const qpdf_offset_t result = at + (eol - piece);
            pos_ = result + 1;
            for (char c; read(&c, 1) == 1;)
                if (c != '\r' && c != '\n') {
                    unreadCh(c);
                    break;
                }
            return result;
        }
    }
    const std::string& getName() const override { return name_; }
    qpdf_offset_t tell() override { return pos_; }
    void seek(qpdf_offset_t offset, int whence) override
    {
        const qpdf_offset_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? pos_ + offset : size_ + offset;
        if (to < 0) throw std::runtime_error(name_ + ": posición antes del comienzo");
        pos_ = to;
    }
    void rewind() override { pos_ = 0; }
    std::size_t read(char* into, std::size_t length) override
    {
        if (pos_ >= size_) {
            last_offset = size_;
            return 0;
        }
        last_offset = pos_;
        const std::size_t at = std::size_t(pos_), n = std::min(length, std::size_t(size_ - pos_));
        if (n >= kWindow) {
            if (readAt(fd_, into, at, n) != n) fail(kMsgUnreadable, "el archivo termina antes de tiempo");
        } else {
            if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
                window_.resize(std::min(kWindow, std::size_t(size_) - at));
                windowAt_ = at;
                if (readAt(fd_, window_.data(), at, window_.size()) != window_.size())
                    fail(kMsgUnreadable, "el archivo termina antes de tiempo");
            }
            std::memcpy(into, window_.data() + (at - windowAt_), n);
        }
        pos_ += qpdf_offset_t(n);
        return n;
    }
    void unreadCh(char) override
    {
        if (pos_ > 0) --pos_;
    }

private:
    static constexpr std::size_t kWindow = std::size_t(1) << 17;
    const int fd_;
    const qpdf_offset_t size_;
    const std::string name_ = "PDF";
    qpdf_offset_t pos_ = 0;
    std::string window_;
    std::size_t windowAt_ = 0;
};

// Cairo's file, in memory or in the caller's scratch file; in the scratch
// file, what the stage keeps for later goes after Cairo's bytes.
class Source {
public:
    explicit Source(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
    Source(int fd, std::size_t size) : fd_(fd), size_(size), end_(size) {}

    std::size_t Size() const { return size_; }

    // Up to `n` bytes from `at`, fewer at the end.
    std::string Read(std::size_t at, std::size_t n)
    {
        if (at >= size_) return {};
        n = std::min(n, size_ - at);
        if (fd_ < 0) return std::string(bytes_.substr(at, n));
        std::string out(n, '\0');
        readInto(out.data(), at, n);
        return out;
    }

    // Hands the bytes [from, to) to `write` in pieces; false when it stopped.
    // The file is read a megabyte at a time: the finished file is written
    // from start to end, a few bytes between each two changed objects.
    bool Copy(std::size_t from, std::size_t to, const std::function<bool(std::string_view)>& write)
    {
        if (fd_ < 0) return to <= from || write(bytes_.substr(from, to - from));
        constexpr std::size_t kPiece = std::size_t(1) << 20;
        while (from < to) {
            if (from < bufferAt_ || from >= bufferAt_ + buffer_.size()) {
                buffer_.resize(kPiece);
                bufferAt_ = from;
                buffer_.resize(readAt(fd_, buffer_.data(), from, kPiece));
                if (buffer_.empty()) fail(kMsgUnreadable, "el archivo termina antes de tiempo");
            }
            const std::size_t n = std::min(to, bufferAt_ + buffer_.size()) - from;
            if (!write(std::string_view(buffer_.data() + (from - bufferAt_), n))) return false;
            from += n;
        }
        return true;
    }

    // Moves a page's finished content into the scratch file (any thread).
    // Where the file takes no more (a full disk), the content stays in
    // memory: it is written all the same.
    void Keep(PageContent& page)
    {
        if (fd_ < 0 || page.Data.empty()) return;
        std::size_t at;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            at = end_;
            end_ += page.Data.size();
        }
        for (std::size_t done = 0; done < page.Data.size();) {
            const ssize_t n = pwrite(fd_, page.Data.data() + done, page.Data.size() - done, off_t(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += std::size_t(n);
        }
        page.Kept = true;
        page.KeptAt = at;
        page.KeptSize = page.Data.size();
        std::string().swap(page.Data);
    }

private:
    void readInto(char* into, std::size_t at, std::size_t n)
    {
        if (readAt(fd_, into, at, n) != n) fail(kMsgUnreadable, "el archivo termina antes de tiempo");
    }

    std::string_view bytes_;
    const int fd_ = -1;
    const std::size_t size_;
    std::mutex mutex_;
    std::size_t end_ = 0;  // where the next kept content goes
    std::string buffer_;   // what Copy read last, from bufferAt_
    std::size_t bufferAt_ = 0;
};

// A page's content rewritten, its tokens read by the plain lexer or, where
// it meets what it leaves to qpdf (or `plain` is false), by qpdf's tokenizer
// from the start.
void rewrite(PageContent& p, int number, bool plain)
{
    if (plain) {
        try {
            ContentRewriter(p, number, true).Run();
            return;
        } catch (const NotPlain&) {
            p.Sequences.clear();
            p.Reopenings.clear();
        }
    }
    ContentRewriter(p, number, false).Run();
}

// Every page's content read, rewritten and kept, on up to kMaxThreads
// threads. qpdf is asked for one page's content at a time, as each is
// rewritten: only the pages in hand are in memory besides what is kept.
void rewriteAll(std::vector<PageContent>& pages, Source& source, bool plain)
{
    std::mutex qpdfMutex;
    std::atomic<std::size_t> next = 0;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        for (std::size_t i; (i = next++) < pages.size();) {
            try {
                PageContent& p = pages[i];
                {
                    const std::lock_guard<std::mutex> lock(qpdfMutex);
                    const std::shared_ptr<Buffer> data =
                        p.Encoded ? p.Stream.getRawStreamData() : p.Stream.getStreamData(qpdf_dl_generalized);
                    p.Data.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                }
                if (p.Encoded) flate(p.Data, false);
                rewrite(p, int(i) + 1, plain);
                flate(p.Data, true);
                source.Keep(p);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next = pages.size();
            }
        }
    };
    const unsigned threads = std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads,
                                                 unsigned(std::max<std::size_t>(1, pages.size()))});
    std::vector<std::thread> pool;
    pool.reserve(threads);
    // A thread that cannot be started (under a memory limit its stack may
    // not fit) leaves the pages to the threads there are: this one at least.
    try {
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------
// Metadata

std::string xmlText(const std::string& utf8)
{
    std::string out;
    for (unsigned char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // XML takes no control characters but tab and line breaks.
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += char(c);
        }
    }
    return out;
}

// "D:20261225094248Z" or "D:20261225094248-05'00'" as XMP writes a date.
std::string xmpDate(const std::string& pdfDate)
{
    std::string d = pdfDate.rfind("D:", 0) == 0 ? pdfDate.substr(2) : pdfDate;
    if (d.size() < 14 || !std::all_of(d.begin(), d.begin() + 14, [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    std::string out = d.substr(0, 4) + '-' + d.substr(4, 2) + '-' + d.substr(6, 2) + 'T' + d.substr(8, 2) + ':'
        + d.substr(10, 2) + ':' + d.substr(12, 2);
    const std::string zone = d.substr(14);
    if (zone.empty() || zone[0] == 'Z') return out + 'Z';
    if ((zone[0] == '+' || zone[0] == '-') && zone.size() >= 6 && zone[3] == '\'')
        return out + zone.substr(0, 3) + ':' + zone.substr(4, 2);
    return {};
}

struct DocumentInfo {
    std::string Title, Subject, Author, Creator, Producer, Created;
};

std::string xmpPacket(const DocumentInfo& info, const std::string& language)
{
    auto alt = [](const char* name, const std::string& value) {
        return value.empty() ? std::string()
                             : "   <" + std::string(name) + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlText(value)
                + "</rdf:li></rdf:Alt></" + name + ">\n";
    };
    auto simple = [](const char* name, const std::string& value) {
        return value.empty() ? std::string() : "   <" + std::string(name) + ">" + xmlText(value) + "</" + name + ">\n";
    };
    std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                    "   <dc:format>application/pdf</dc:format>\n";
    x += alt("dc:title", info.Title);
    x += alt("dc:description", info.Subject);
    if (!info.Author.empty())
        x += "   <dc:creator><rdf:Seq><rdf:li>" + xmlText(info.Author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    if (!language.empty())
        x += "   <dc:language><rdf:Bag><rdf:li>" + xmlText(language) + "</rdf:li></rdf:Bag></dc:language>\n";
    x += "  </rdf:Description>\n"
         "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    x += simple("pdf:Producer", info.Producer);
    x += "  </rdf:Description>\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    x += simple("xmp:CreatorTool", info.Creator);
    x += simple("xmp:CreateDate", info.Created);
    x += "  </rdf:Description>\n"
         "  <rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n"
         "   <pdfuaid:part>1</pdfuaid:part>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
    return x;
}

// ---------------------------------------------------------------------------
// The file

class Finisher {
    // A page's entry of the parent tree: an array of its own, read here and
    // not by qpdf, which would keep an object for each of its references
    // (a day's document has hundreds of thousands of elements). Only the
    // elements the stage changes are read through qpdf.
    struct Parents {
        QPDFObjGen Array;
        std::vector<QPDFObjGen> Elements;  // by MCID; none where it is null
        bool Changed = false;
    };
    struct Page {
        QPDFObjectHandle Object, Stream;
        Parents* Tree = nullptr;  // its entry of the parent tree
    };

public:
    Finisher(QPDF& pdf, Source& source, const PdfFinishing& finishing)
        : pdf_(pdf), source_(source), finishing_(finishing)
    {
    }

    bool Run(const std::function<bool(std::string_view)>& write, const std::function<void()>& checked)
    {
        checkLayout();
        readPages();
        findPassedImages();
        rewriteAll(contents_, source_, finishing_.PlainLexer);
        applyStructure();
        completeCatalog();
        // Every changed object is read by now; writing reads no more.
        checked();
        return writeFile(write);
    }

private:
    void changed(QPDFObjectHandle h)
    {
        if (!h.isIndirect()) fail(kMsgLayout, "un objeto directo donde se esperaba uno indirecto");
        changed_.insert(h.getObjGen());
    }

    // One revision, every object in the file itself (no object streams), a
    // cross-reference table where the file says.
    void checkLayout()
    {
        QPDFObjectHandle trailer = pdf_.getTrailer();
        for (const char* key : {"/Prev", "/XRefStm", "/Encrypt"})
            if (trailer.hasKey(key)) fail(kMsgLayout, std::string("el tráiler tiene ") + key);
        for (const auto& [og, entry] : pdf_.getXRefTable()) {
            if (entry.getType() == 2) fail(kMsgLayout, "objetos dentro de flujos de objetos");
            if (entry.getType() == 1) objects_.push_back({entry.getOffset(), og});
        }
        if (objects_.empty()) fail(kMsgLayout, "sin objetos");
        std::sort(objects_.begin(), objects_.end());
        const std::size_t tail = source_.Size() > 1024 ? source_.Size() - 1024 : 0;
        const std::string end = source_.Read(tail, 1024);
        const std::size_t at = end.rfind("startxref", std::string::npos);
        if (at == std::string::npos) fail(kMsgLayout, "sin startxref");
        std::size_t i = at + 9;
        while (i < end.size() && std::isspace(static_cast<unsigned char>(end[i]))) ++i;
        std::size_t xref = 0;
        if (std::from_chars(end.data() + i, end.data() + end.size(), xref).ec != std::errc()
            || source_.Read(xref, 4) != "xref" || xref <= std::size_t(objects_.back().first))
            fail(kMsgLayout, "la tabla de referencias no está donde dice startxref");
        xref_ = xref;
        size_ = trailer.getKey("/Size").getIntValueAsInt();
    }

    void readPages()
    {
        QPDFObjectHandle root = pdf_.getRoot().getKey("/StructTreeRoot");
        QPDFObjectHandle tree = root.isDictionary() ? root.getKey("/ParentTree") : QPDFObjectHandle::newNull();
        if (tree.isDictionary()) {
            if (tree.hasKey("/Kids")) fail(kMsgLayout, "un árbol de padres con ramas");
            QPDFObjectHandle nums = tree.getKey("/Nums");
            std::map<QPDFObjGen, Parents*> arrays;
            for (int i = 0; i + 1 < nums.getArrayNItems(); i += 2) {
                // Asking whether it is indirect does not read it.
                QPDFObjectHandle array = nums.getArrayItem(i + 1);
                if (!array.isIndirect()) fail(kMsgLayout, "un árbol de padres con listas directas");
                Parents& p = parents_[nums.getArrayItem(i).getIntValueAsInt()];
                p.Array = array.getObjGen();
                arrays[p.Array] = &p;
            }
            readParents(arrays);
        }
        for (QPDFPageObjectHelper& helper : QPDFPageDocumentHelper(pdf_).getAllPages()) {
            Page page;
            page.Object = helper.getObjectHandle();
            page.Stream = page.Object.getKey("/Contents");
            if (!page.Stream.isStream() || !page.Stream.isIndirect())
                fail(kMsgLayout, "una página sin un único flujo de contenido");
            if (page.Object.getKey("/StructParents").isInteger()) {
                const auto it = parents_.find(page.Object.getKey("/StructParents").getIntValueAsInt());
                if (it != parents_.end()) page.Tree = &it->second;
            }
            PageContent c;
            c.Stream = page.Stream;
            QPDFObjectHandle dict = page.Stream.getDict();
            QPDFObjectHandle filter = dict.getKey("/Filter");
            // Cairo compresses every content stream: it is read and
            // inflated on the threads that rewrite it.
            c.Encoded = filter.isNameAndEquals("/FlateDecode") && !dict.hasKey("/DecodeParms");
            if (page.Tree) c.FirstNewMcid = int(page.Tree->Elements.size());
            streamPage_[page.Stream.getObjGen()] = pages_.size();
            pages_.push_back(page);
            contents_.push_back(std::move(c));
        }
    }

    // The images Cairo wrote from a passed image's stand-in, wherever a page
    // draws them: in its resources, a form's, a pattern's or a soft mask's.
    void findPassedImages()
    {
        if (finishing_.PassedImages.empty()) return;
        std::set<QPDFObjGen> seen;
        for (Page& page : pages_) passedIn(page.Object.getKey("/Resources"), seen);
    }

    void passedIn(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen)
    {
        if (!resources.isDictionary()) return;
        // Each shared object once, however many pages use it.
        auto first = [&seen](QPDFObjectHandle h) { return !h.isIndirect() || seen.insert(h.getObjGen()).second; };
        auto each = [&resources](const char* kind, const std::function<void(QPDFObjectHandle)>& f) {
            QPDFObjectHandle d = resources.getKey(kind);
            if (d.isDictionary())
                for (const std::string& key : d.getKeys()) f(d.getKey(key));
        };
        each("/XObject", [&](QPDFObjectHandle x) {
            if (!x.isStream() || !first(x)) return;
            QPDFObjectHandle dict = x.getDict();
            if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
                passedIn(dict.getKey("/Resources"), seen);
            } else if (dict.getKey("/Subtype").isNameAndEquals("/Image")
                       && dict.getKey("/Filter").isNameAndEquals("/DCTDecode") && x.isIndirect()) {
                const auto image = finishing_.PassedImages.find(standInKey(*x.getRawStreamData()));
                if (image != finishing_.PassedImages.end()) passed_[x.getObjGen()] = &image->second;
            }
        });
        each("/Pattern", [&](QPDFObjectHandle p) {
            if (p.isStream() && first(p)) passedIn(p.getDict().getKey("/Resources"), seen);
        });
        each("/ExtGState", [&](QPDFObjectHandle g) {
            QPDFObjectHandle mask = g.isDictionary() ? g.getKey("/SMask") : QPDFObjectHandle::newNull();
            QPDFObjectHandle group = mask.isDictionary() ? mask.getKey("/G") : QPDFObjectHandle::newNull();
            if (group.isStream() && first(group)) passedIn(group.getDict().getKey("/Resources"), seen);
        });
    }

    // The key in a stand-in's comment (its first segment after the start
    // of image), or none.
    static std::string standInKey(const Buffer& data)
    {
        const auto* b = data.getBuffer();
        const std::size_t n = data.getSize();
        if (n < 6 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF || b[3] != 0xFE) return {};
        const std::size_t length = std::size_t(b[4]) << 8 | b[5];
        if (length < 2 || 4 + length > n) return {};
        const std::string_view comment(reinterpret_cast<const char*>(b + 6), length - 2);
        if (comment.substr(0, kPassedImageMark.size()) != kPassedImageMark) return {};
        return std::string(comment.substr(kPassedImageMark.size()));
    }

    // Each array of the parent tree, from its place in the file: "N G obj
    // [ N G R ... null ... ] endobj", as Cairo writes it.
    void readParents(const std::map<QPDFObjGen, Parents*>& arrays)
    {
        std::size_t found = 0;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const auto it = arrays.find(objects_[i].second);
            if (it == arrays.end()) continue;
            ++found;
            const std::size_t at = std::size_t(objects_[i].first);
            const std::size_t end = i + 1 < objects_.size() ? std::size_t(objects_[i + 1].first) : xref_;
            readArray(it->first, source_.Read(at, end - at), it->second->Elements);
        }
        if (found != arrays.size()) fail(kMsgLayout, "un árbol de padres con listas que no están en el archivo");
    }

    static void readArray(const QPDFObjGen& og, const std::string& text, std::vector<QPDFObjGen>& into)
    {
        auto bad = [] { fail(kMsgLayout, "un árbol de padres que no es una lista de elementos"); };
        auto in = std::make_shared<BufferInputSource>("", text);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        auto next = [&] { return tokenizer.readToken(in, "", true); };
        auto integer = [&](const QPDFTokenizer::Token& t) {
            long long v = -1;
            const std::string& s = t.getValue();
            if (t.getType() != QPDFTokenizer::tt_integer
                || std::from_chars(s.data(), s.data() + s.size(), v).ec != std::errc() || v < 0
                || v > std::numeric_limits<int>::max())
                bad();
            return int(v);
        };
        if (integer(next()) != og.getObj() || integer(next()) != og.getGen() || !next().isWord("obj")
            || next().getType() != QPDFTokenizer::tt_array_open)
            bad();
        for (;;) {
            const QPDFTokenizer::Token t = next();
            if (t.getType() == QPDFTokenizer::tt_array_close) break;
            if (t.getType() == QPDFTokenizer::tt_null) {
                into.emplace_back();
                continue;
            }
            const int obj = integer(t), gen = integer(next());
            if (!next().isWord("R") || obj == 0) bad();
            into.emplace_back(obj, gen);
        }
        if (!next().isWord("endobj")) bad();
    }

    // The array as qpdf writes one.
    static std::string arrayText(const std::vector<QPDFObjGen>& elements)
    {
        std::string text = "[ ";
        for (const QPDFObjGen& e : elements) {
            if (e.getObj() == 0) text += "null ";
            else
                text += std::to_string(e.getObj()) + ' ' + std::to_string(e.getGen()) + " R ";
        }
        return text + ']';
    }

    // The elements of each page's sequences, as the parent tree gives them:
    // figures and header cells get their attributes, repeated content
    // leaves the structure, a sequence opened again joins its element.
    void applyStructure()
    {
        std::size_t k = 0;
        std::set<QPDFObjGen> removed, attributed;
        std::vector<QPDFObjectHandle> removedFrom;
        QPDFObjectHandle scope = QPDFObjectHandle::parse("<< /O /Table /Scope /Column >>");
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            PageContent& c = contents_[i];
            Parents* parents = pages_[i].Tree;
            if (!c.Sequences.empty() && !parents) fail(kMsgStructure, "una página sin árbol de padres");
            bool touched = false;
            for (const Sequence& s : c.Sequences) {
                if (k >= finishing_.Elements.size() || finishing_.Elements[k].Tag != s.Tag)
                    fail(kMsgStructure, "elemento " + std::to_string(k + 1) + ": " + s.Tag);
                const PdfElementNote note = finishing_.Elements[k++];
                // Only the elements that change are read: reading every
                // element of a long list costs more than the rest together.
                const std::string& cellTag = note.PartOf.empty() ? s.Tag : note.PartOf;
                const bool cell = cellTag == "TH" || (cellTag == "TD" && note.ColSpan > 1);
                if (s.Tag != kPagination && s.Tag != "Figure" && !cell) continue;
                QPDFObjectHandle element = elementOf(*parents, s.Mcid);
                // A part's attributes are its element's.
                if (!note.PartOf.empty()) {
                    element = element.getKey("/P");
                    if (!element.isIndirect() || !attributed.insert(element.getObjGen()).second) continue;
                }
                if (s.Tag == kPagination) {
                    parents->Elements[std::size_t(s.Mcid)] = QPDFObjGen();
                    touched = true;
                    if (removed.insert(element.getObjGen()).second) removedFrom.push_back(element.getKey("/P"));
                } else if (s.Tag == "Figure") {
                    if (!note.Alt.empty()) {
                        element.replaceKey("/Alt", QPDFObjectHandle::newUnicodeString(note.Alt));
                        changed(element);
                    }
                } else if (cell) {
                    QPDFObjectHandle a =
                        cellTag == "TH" ? scope.shallowCopy() : QPDFObjectHandle::parse("<< /O /Table >>");
                    if (note.ColSpan > 1) a.replaceKey("/ColSpan", QPDFObjectHandle::newInteger(note.ColSpan));
                    element.replaceKey("/A", a);
                    changed(element);
                }
            }
            std::map<int, int> last;  // the latest MCID of each sequence opened again
            for (const Reopening& r : c.Reopenings) {
                QPDFObjectHandle element = elementOf(*parents, r.Mcid);
                if (int(parents->Elements.size()) != r.NewMcid) fail(kMsgStructure, "MCID fuera de orden");
                parents->Elements.push_back(element.getObjGen());
                touched = true;
                const auto [it, first] = last.try_emplace(r.Mcid, r.Mcid);
                addMcid(element, pages_[i].Object, it->second, r.NewMcid);
                it->second = r.NewMcid;
            }
            if (touched && !parents->Changed) {
                parents->Changed = true;
                changedParents_[parents->Array] = parents;
            }
            // The page's sequences are applied: not kept to the end.
            std::vector<Sequence>().swap(c.Sequences);
            std::vector<Reopening>().swap(c.Reopenings);
        }
        if (k != finishing_.Elements.size())
            fail(kMsgStructure, std::to_string(finishing_.Elements.size() - k) + " elementos sin contenido");
        for (QPDFObjectHandle parent : removedFrom) {
            QPDFObjectHandle kids = parent.getKey("/K");
            if (kids.isArray()) {
                for (int j = kids.getArrayNItems() - 1; j >= 0; --j)
                    if (removed.count(kids.getArrayItem(j).getObjGen())) kids.eraseItem(j);
                changed(kids.isIndirect() ? kids : parent);
            } else if (removed.count(kids.getObjGen())) {
                parent.removeKey("/K");
                changed(parent);
            }
        }
    }

    QPDFObjectHandle elementOf(Parents& parents, int mcid)
    {
        if (mcid < 0 || std::size_t(mcid) >= parents.Elements.size()
            || parents.Elements[std::size_t(mcid)].getObj() == 0)
            fail(kMsgStructure, "un MCID sin elemento");
        QPDFObjectHandle e = pdf_.getObjectByObjGen(parents.Elements[std::size_t(mcid)]);
        if (!e.isDictionary()) fail(kMsgStructure, "un MCID sin elemento");
        return e;
    }

    // Puts `mcid` into the element's kids right after `after`, on `page`.
    void addMcid(QPDFObjectHandle element, QPDFObjectHandle page, int after, int mcid)
    {
        QPDFObjectHandle kids = element.getKey("/K");
        QPDFObjectHandle own = element.getKey("/Pg");
        const bool samePage = own.isIndirect() && own.getObjGen() == page.getObjGen();
        QPDFObjectHandle entry = QPDFObjectHandle::newInteger(mcid);
        if (!samePage)
            entry = QPDFObjectHandle::newDictionary(
                {{"/Type", QPDFObjectHandle::newName("/MCR")}, {"/Pg", page}, {"/MCID", entry}});
        auto names = [&](QPDFObjectHandle k) {
            if (k.isInteger()) return samePage && k.getIntValueAsInt() == after;
            return k.isDictionary() && k.getKey("/MCID").isInteger() && k.getKey("/MCID").getIntValueAsInt() == after
                && k.getKey("/Pg").getObjGen() == page.getObjGen();
        };
        if (names(kids)) {
            element.replaceKey("/K", QPDFObjectHandle::newArray({kids, entry}));
        } else if (kids.isArray()) {
            int at = -1;
            for (int j = 0; j < kids.getArrayNItems() && at < 0; ++j)
                if (names(kids.getArrayItem(j))) at = j;
            if (at < 0) fail(kMsgStructure, "un MCID que su elemento no nombra");
            kids.insertItem(at + 1, entry);
            if (kids.isIndirect()) changed(kids);
        } else {
            fail(kMsgStructure, "un MCID que su elemento no nombra");
        }
        changed(element);
    }

    // Language, viewer preferences, marked content and the XMP packet.
    void completeCatalog()
    {
        QPDFObjectHandle catalog = pdf_.getRoot();
        QPDFObjectHandle info = pdf_.getTrailer().getKey("/Info");
        DocumentInfo d;
        if (info.isDictionary()) {
            auto text = [&](const char* key) {
                QPDFObjectHandle v = info.getKey(key);
                return v.isString() ? v.getUTF8Value() : std::string();
            };
            d.Title = text("/Title");
            d.Subject = text("/Subject");
            d.Author = text("/Author");
            d.Creator = text("/Creator");
            d.Created = xmpDate(text("/CreationDate"));
            d.Producer = text("/Producer");
        }
        d.Producer += (d.Producer.empty() ? "" : "; ") + std::string("qpdf ") + QPDF::QPDFVersion();
        if (info.isDictionary()) {
            info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(d.Producer));
            changed(info);
        }
        const std::string language = isLanguageTag(finishing_.Language) ? finishing_.Language : std::string();
        if (!language.empty()) catalog.replaceKey("/Lang", QPDFObjectHandle::newUnicodeString(language));
        // A viewer's window shows the title instead of the file's name.
        if (!d.Title.empty())
            catalog.replaceKey("/ViewerPreferences", QPDFObjectHandle::parse("<< /DisplayDocTitle true >>"));
        catalog.replaceKey("/MarkInfo", QPDFObjectHandle::parse("<< /Marked true >>"));
        metadata_ = xmpPacket(d, language);
        // The packet is a new object after the last one, which qpdf is not
        // asked to make: making an object reads every object of the file
        // first. The catalog names it as it is written (catalogText).
        metadataObject_ = size_;
        catalog.removeKey("/Metadata");
        catalog_ = catalog.getObjGen();
        changed(catalog);
    }

    static std::string objectHead(const QPDFObjGen& og)
    {
        return std::to_string(og.getObj()) + ' ' + std::to_string(og.getGen()) + " obj\n";
    }

    // A changed object other than a page's content.
    std::string objectText(const QPDFObjGen& og)
    {
        const std::string head = objectHead(og);
        std::string text = pdf_.getObjectByObjGen(og).unparseResolved();
        if (og == catalog_) {
            if (text.size() < 4 || text.compare(text.size() - 2, 2, ">>") != 0)
                fail(kMsgLayout, "un catálogo que no es un diccionario");
            text.insert(text.size() - 2, "/Metadata " + std::to_string(metadataObject_) + " 0 R ");
        }
        return head + text + "\nendobj\n";
    }

    // A stream object up to its data, which has `size` bytes.
    static std::string streamHead(const std::string& head, QPDFObjectHandle dict, std::size_t size, bool flate)
    {
        QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
        for (const std::string& key : dict.getKeys())
            if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") d.replaceKey(key, dict.getKey(key));
        d.replaceKey("/Length", QPDFObjectHandle::newInteger(qpdf_offset_t(size)));
        if (flate) d.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
        return head + d.unparse() + "\nstream\n";
    }
    static constexpr std::string_view kStreamEnd = "\nendstream\nendobj\n";

    // A passed image's object up to its rows: Cairo's dictionary of the
    // stand-in (size, colour space, interpolation), the rows' filter.
    std::string passedHead(const QPDFObjGen& og, const PdfPassedImage& image)
    {
        QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle dict = pdf_.getObjectByObjGen(og).getDict();
        for (const std::string& key : dict.getKeys())
            if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") d.replaceKey(key, dict.getKey(key));
        d.replaceKey("/Length", QPDFObjectHandle::newInteger(qpdf_offset_t(image.Deflated.size())));
        d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        d.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
        d.replaceKey("/DecodeParms",
                     QPDFObjectHandle::parse("<< /Predictor 15 /Colors " + std::to_string(image.Colors)
                                             + " /BitsPerComponent 8 /Columns " + std::to_string(image.Columns)
                                             + " >>"));
        return objectHead(og) + d.unparse() + "\nstream\n";
    }

    bool writeFile(const std::function<bool(std::string_view)>& write)
    {
        const int size = std::max(size_, metadataObject_ + 1);
        // Each object's offset and generation in the finished file; -1: none.
        std::vector<std::pair<qpdf_offset_t, int>> offsets(std::size_t(size), {-1, 0});
        qpdf_offset_t at = 0;
        std::size_t from = 0;  // the bytes of Cairo's file not yet written
        auto copyTo = [&](std::size_t to) {
            if (to > from && !source_.Copy(from, to, write)) return false;
            at += qpdf_offset_t(to - from);
            from = to;
            return true;
        };
        auto put = [&](std::string_view text) {
            at += qpdf_offset_t(text.size());
            return write(text);
        };
        // A page's content, from memory or from where it was kept.
        auto putContent = [&](const QPDFObjGen& og, std::size_t page) {
            const PageContent& c = contents_[page];
            const std::size_t size = c.Kept ? c.KeptSize : c.Data.size();
            if (!put(streamHead(objectHead(og), pages_[page].Stream.getDict(), size, true))) return false;
            if (c.Kept) {
                if (!source_.Copy(c.KeptAt, c.KeptAt + size, write)) return false;
                at += qpdf_offset_t(size);
            } else if (!put(c.Data)) {
                return false;
            }
            return put(kStreamEnd);
        };
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const auto& [offset, og] = objects_[i];
            const std::size_t end = i + 1 < objects_.size() ? std::size_t(objects_[i + 1].first) : xref_;
            if (!copyTo(std::size_t(offset))) return false;
            if (og.getObj() > 0 && og.getObj() < size) offsets[std::size_t(og.getObj())] = {at, og.getGen()};
            const auto page = streamPage_.find(og);
            if (page != streamPage_.end()) {
                if (!putContent(og, page->second)) return false;
            } else if (const auto image = passed_.find(og); image != passed_.end()) {
                if (!put(passedHead(og, *image->second)) || !put(image->second->Deflated) || !put(kStreamEnd))
                    return false;
            } else if (const auto parents = changedParents_.find(og); parents != changedParents_.end()) {
                if (!put(objectHead(og) + arrayText(parents->second->Elements) + "\nendobj\n")) return false;
            } else if (!changed_.count(og)) {
                continue;
            } else if (!put(objectText(og))) {
                return false;
            }
            from = end;
        }
        if (!copyTo(xref_)) return false;
        offsets[std::size_t(metadataObject_)] = {at, 0};
        const QPDFObjectHandle meta = QPDFObjectHandle::parse("<< /Type /Metadata /Subtype /XML >>");
        if (!put(streamHead(std::to_string(metadataObject_) + " 0 obj\n", meta, metadata_.size(), false))
            || !put(metadata_) || !put(kStreamEnd))
            return false;

        // Twenty bytes an entry: ten digits of offset, five of generation.
        std::string x = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
        const std::size_t table = x.size();
        // Room for the trailer too: the table is megabytes on a long list.
        x.reserve(table + 20 * std::size_t(size - 1) + 512);
        x.resize(table + 20 * std::size_t(size - 1));
        char* e = x.data() + table;
        auto digits = [](char* into, long long value, int width) {
            for (int k = width - 1; k >= 0; --k, value /= 10) into[k] = char('0' + value % 10);
        };
        for (int n = 1; n < size; ++n, e += 20) {
            const auto& [offset, gen] = offsets[std::size_t(n)];
            digits(e, offset < 0 ? 0 : offset, 10);
            e[10] = ' ';
            digits(e + 11, offset < 0 ? 1 : gen, 5);
            std::memcpy(e + 16, offset < 0 ? " f \n" : " n \n", 4);
        }
        QPDFObjectHandle old = pdf_.getTrailer();
        QPDFObjectHandle trailer = QPDFObjectHandle::newDictionary();
        trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
        for (const char* key : {"/Root", "/Info", "/ID"})
            if (old.hasKey(key)) trailer.replaceKey(key, old.getKey(key));
        x += "trailer\n" + trailer.unparse() + "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        return put(x);
    }

    QPDF& pdf_;
    Source& source_;
    const PdfFinishing& finishing_;
    std::vector<std::pair<qpdf_offset_t, QPDFObjGen>> objects_;  // by their place in the file
    std::size_t xref_ = 0;
    int size_ = 0;
    std::map<int, Parents> parents_;  // by a page's /StructParents
    std::map<QPDFObjGen, const Parents*> changedParents_;
    std::vector<Page> pages_;
    std::vector<PageContent> contents_;
    std::map<QPDFObjGen, std::size_t> streamPage_;  // a content stream's page
    std::set<QPDFObjGen> changed_;
    std::map<QPDFObjGen, const PdfPassedImage*> passed_;  // the stand-ins Cairo wrote
    std::string metadata_;
    int metadataObject_ = 0;
    QPDFObjGen catalog_;
};

// Reads Cairo's file into `pdf` (open), checks and finishes it.
bool finish(QPDF& pdf, Source& source, const std::function<void()>& open, const PdfFinishing& finishing,
            const std::function<bool(std::string_view)>& write)
{
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(false);
    try {
        open();
        Finisher f(pdf, source, finishing);
        // A warning is a damage qpdf worked round: the file is no longer
        // the one that was drawn.
        auto checked = [&pdf] {
            if (pdf.anyWarnings()) fail(kMsgUnreadable, pdf.getWarnings().front().what());
        };
        checked();
        // Everything is read and decided before the first byte goes out.
        return f.Run(write, checked);
    } catch (const PdfFinishError&) {
        throw;
    } catch (const std::bad_alloc&) {
        // Out of memory is said as such, not as a file that cannot be read.
        throw;
    } catch (const std::exception& e) {
        fail(kMsgUnreadable, e.what());
    }
}

}  // namespace

bool FinishPdf(std::string_view bytes, const PdfFinishing& finishing,
               const std::function<bool(std::string_view)>& write)
{
    QPDF pdf;
    Source source(bytes);
    return finish(
        pdf, source, [&] { pdf.processMemoryFile("PDF", bytes.data(), bytes.size()); }, finishing, write);
}

bool FinishPdf(int file, const PdfFinishing& finishing, const std::function<bool(std::string_view)>& write)
{
    struct stat st {};
    if (fstat(file, &st) != 0) fail(kMsgUnreadable, std::strerror(errno));
    QPDF pdf;
    Source source(file, std::size_t(st.st_size));
    return finish(
        pdf, source, [&] { pdf.processInputSource(std::make_shared<ScratchInput>(file, source.Size())); }, finishing,
        write);
}

}  // namespace zrep
