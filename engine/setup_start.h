// setup_start.h -- the start of a run (payload, texts, settings, log, language, installed version) and its end
#pragma once

#include "tree/text_convert.h"

struct SetupStartHooks {
    // Where a development build without a payload finds the loose tree
    // files, with its closing separator.
    VN::WString looseFolder;
    VN::WString executablePath;
    // Called with its context once the settings tree is decoded, before it
    // is read: an unattended run takes its product's lock here and turns
    // itself into an update when the product is installed. Optional.
    void (*afterPayload)(void* context) = nullptr;
    void* afterPayloadContext = nullptr;

    // `call` (a lambda, which lives on until InitSetup returns) as
    // afterPayload: a plain pointer to a function and its context, where a
    // std::function would add its type-erased manager.
    template <class Call>
    void CallAfterPayload(Call& call) {
        afterPayload = [](void* context) { (*static_cast<Call*>(context))(); };
        afterPayloadContext = &call;
    }
};

// Builds the whole setup state; run once, first, on the user-interface
// thread.
void InitSetup(const SetupStartHooks& hooks);

// The end of every run: closes the payload, releases texts and settings and,
// when an installation or update completed with the launch flag set, starts
// the installed application. Safe to call whatever was done before.
void FinishRun();
