/*
 * Parses Steam key-value text in two layers. Tokenizer turns bytes into text tokens and braces,
 * skipping space, // comments and bracketed bare words, and counts lines as it goes. ReadPairs
 * takes a key, then a text or an opening brace, and recurses for each object until its closing
 * brace. The first error ends the parse and names its line.
 */
#include "platform/vdf.h"

#include <optional>
#include <string>

namespace kao::platform {
namespace {

enum class TokenKind { Text, Open, Close, End };

// line is where the token starts after skipped space; an End token carries the line at the end of
// the text.
struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    int line = 1;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView text) : text_(text) {}

    // The next token; nullopt for an unterminated quoted string.
    std::optional<Token> Next()
    {
        for (;;) {
            SkipSpaceAndComments();
            Token token;
            token.line = line_;
            // Past the last byte the default End token comes back on every further call.
            if (pos_ >= text_.size()) return token;
            const char c = text_[pos_];
            if (c == '{' || c == '}') {
                ++pos_;
                token.kind = c == '{' ? TokenKind::Open : TokenKind::Close;
                return token;
            }
            token.kind = TokenKind::Text;
            if (c == '"') {
                auto quoted = Quoted();
                if (!quoted) return std::nullopt;
                token.text = std::move(*quoted);
                return token;
            }
            const QByteArrayView word = Bare();
            // A platform condition belongs to the pair before it; this system keeps every pair.
            if (word.startsWith('[') && word.endsWith(']')) continue;
            token.text = QString::fromUtf8(word);
            return token;
        }
    }

    int line() const { return line_; }

private:
    void SkipSpaceAndComments()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (IsSpace(c)) {
                if (c == '\n') ++line_;
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    std::optional<QString> Quoted()
    {
        QByteArray bytes;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return QString::fromUtf8(bytes);
            }
            if (c == '\n') ++line_;
            // An escape steps pos_ over its second character, and a backslash as the last byte
            // stays. Example: the bytes a, backslash, quote, b inside quotes give the text a"b.
            if (c == '\\' && pos_ + 1 < text_.size()) {
                const char e = text_[pos_ + 1];
                switch (e) {
                case '\\': case '"': c = e; ++pos_; break;
                case 'n': c = '\n'; ++pos_; break;
                case 't': c = '\t'; ++pos_; break;
                default: break;  // a lone backslash, as in a hand-written Windows path, stays
                }
            }
            bytes.append(c);
        }
        return std::nullopt;
    }

    // Stops at space, a quote or a brace, so key{ splits into two tokens, while a // inside a bare
    // word stays part of it.
    QByteArrayView Bare()
    {
        const qsizetype start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (IsSpace(c) || c == '"' || c == '{' || c == '}') break;
            ++pos_;
        }
        return text_.sliced(start, pos_ - start);
    }

    QByteArrayView text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

Error Malformed(int line, const char* what)
{
    return MakeError("vdf-malformed", "第 " + std::to_string(line) + " 行：" + what);
}

// Reads pairs into parent until the closing brace (depth > 0) or the end of the text (depth 0).
std::optional<Error> ReadPairs(Tokenizer& tokens, VdfNode& parent, int depth)
{
    for (;;) {
        auto key = tokens.Next();
        // Next fails only for an unterminated string, so the line given is the last line of the
        // text.
        if (!key) return Malformed(tokens.line(), "字符串缺少结尾的引号");
        if (key->kind == TokenKind::End) {
            if (depth > 0) return Malformed(key->line, "缺少 }");
            return std::nullopt;
        }
        if (key->kind == TokenKind::Close) {
            if (depth == 0) return Malformed(key->line, "多余的 }");
            return std::nullopt;
        }
        if (key->kind == TokenKind::Open) return Malformed(key->line, "{ 前缺少键名");

        auto value = tokens.Next();
        if (!value) return Malformed(tokens.line(), "字符串缺少结尾的引号");
        VdfNode node;
        node.key = std::move(key->text);
        if (value->kind == TokenKind::Text) {
            node.value = std::move(value->text);
        } else if (value->kind == TokenKind::Open) {
            // The root is depth 0, so with kMaxVdfDepth 32 the 32nd nested brace is accepted and
            // the 33rd is an error.
            if (depth + 1 > kMaxVdfDepth) return Malformed(value->line, "嵌套过深");
            node.isObject = true;
            // The recursive call consumes the object's closing brace, so the loop goes on with the
            // next key.
            if (auto error = ReadPairs(tokens, node, depth + 1)) return error;
        } else {
            return Malformed(value->line, "键缺少值");
        }
        // Duplicate keys are all kept in order; child() finds the first.
        parent.children.push_back(std::move(node));
    }
}

}  // namespace

const VdfNode* VdfNode::child(QStringView name) const
{
    for (const VdfNode& node : children)
        if (node.key.compare(name, Qt::CaseInsensitive) == 0) return &node;
    return nullptr;
}

Result<VdfNode> ParseVdf(QByteArrayView text)
{
    // The message states the limit in whole megabytes, 4 for 4 MiB.
    if (text.size() > kMaxVdfBytes)
        return MakeError("vdf-malformed", "文件大于 " + std::to_string(kMaxVdfBytes / (1024 * 1024)) + " MB");
    VdfNode root;
    root.isObject = true;
    Tokenizer tokens(text);
    if (auto error = ReadPairs(tokens, root, 0)) return *error;
    return root;
}

}  // namespace kao::platform
