#pragma once

#include "account_store.h"
#include "challenges.h"
#include "drive_registry.h"
#include "drive_tokens.h"
#include "fault_board.h"
#include "file_facts.h"
#include "qr_sessions.h"
#include "server_options.h"
#include "url_signer.h"
#include "version_board.h"

#include <atomic>

namespace localcloud {

// The state behind every route, built from the options and the data folder.
struct Services
{
    explicit Services(const ServerOptions &options);

    const ServerOptions options;
    AccountStore accounts;
    Challenges challenges;
    QrSessions qr;
    DriveTokens driveTokens;
    DriveRegistry drives;
    UrlSigner signer;
    FileFacts facts;
    VersionBoard versions;
    FaultBoard faults;
    std::atomic<qint64> capacityBytes;
    // How the next sign-in replies are broken, to try a client against a faulty server.
    enum class LoginReply { Whole, WithoutData, WithoutToken };
    std::atomic<LoginReply> loginReply{LoginReply::Whole};
};

} // namespace localcloud
