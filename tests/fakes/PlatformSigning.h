#pragma once
// What the platform checks of a web API request's signatures, for the fakes:
// a_bogus against the query, body and User-Agent received (a wrong or missing
// one gets an empty 200), and on the protected paths, when asked to, webSign
// against the request's cookie (403 "Blocked by ArgusSecurityPlugin …").
// A page signed by the maker's service (X-Bogus) is the fake's own business.
#include <QString>

#include <httplib.h>
#include <optional>
#include <string>

namespace fakesigning {

struct Refusal {
    int status = 200;
    std::string body;   // what the platform answers
    QString why;        // for the test's messages
};

// Nothing when the request passes.
std::optional<Refusal> check(const httplib::Request &req, bool requireWebSign);

// Answers the refusal.
void answer(const Refusal &refusal, httplib::Response &res);

} // namespace fakesigning
