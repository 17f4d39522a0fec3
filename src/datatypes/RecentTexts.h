#pragma once
// The last few texts looked up, each with what was found for it, looked at
// before a hash table: the same few texts come again and again (a lookup
// for every row), and comparing a text costs less than hashing it. A new
// text takes the place of the oldest.
#include <QString>

#include <array>
#include <cstddef>

template<typename T, std::size_t N = 8> class TRecentTexts {
public:
    // What was kept for `text`, or null.
    const T* Find(const QString& text) const
    {
        for (const Entry& e : entries_)
            if (e.Used && e.Text.size() == text.size() && (e.Text.constData() == text.constData() || e.Text == text))
                return &e.Value;
        return nullptr;
    }
    void Keep(const QString& text, T value) { entries_[next_++ % N] = {text, std::move(value), true}; }
    void Clear() { entries_ = {}; }

private:
    struct Entry {
        QString Text;
        T Value{};
        bool Used = false;
    };
    std::array<Entry, N> entries_{};
    std::size_t next_ = 0;
};
