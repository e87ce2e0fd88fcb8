#pragma once
// Finds the secrets in a line of text in one pass, whatever their number: an
// Aho-Corasick automaton over every registered secret, plus signed tokens
// (JSON Web Tokens: "eyJ" + base64url, three parts joined by ".") recognised
// by their shape while the same pass goes by.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <unordered_map>
#include <vector>

struct Profile;

class SecretMask {
public:
    // What stands in a line in place of a secret.
    static const QString &hidden();

    // A part of a line, [from, to).
    struct Span {
        int from;
        int to;
    };

    SecretMask() = default;
    explicit SecretMask(const QStringList &secrets);

    // The parts of text that hold a secret or a signed token, overlapping and
    // touching ones joined, in order. *steps receives the automaton's moves
    // (one per character read plus the fall-backs, at most twice the length
    // of the text whatever the number of secrets).
    std::vector<Span> find(QStringView text, int *steps = nullptr) const;

    // The text with every span found replaced by hidden().
    QString apply(QStringView text) const;

    int secretCount() const { return m_count; }

private:
    int next(int state, char16_t c) const;
    std::array<int, 128> m_ascii{};  // moves from the root on ASCII characters
    std::unordered_map<quint64, int> m_moves;  // (state << 16 | character) -> state, all others
    std::vector<int> m_fail;
    std::vector<int> m_longest;  // length of the longest secret that ends in a state, or 0
    int m_count = 0;
};

// The values of a profile that must never reach standard output: the value of
// every name=value pair of both cookie texts that is 4 characters or longer,
// the msToken and the signing key.
QStringList profileSecrets(const Profile &profile);
// The password of a proxy address (as written and percent-decoded), if any.
QStringList proxySecrets(const QString &proxy);
