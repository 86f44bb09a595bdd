#pragma once
// Writing all four profiles into the keyboard: report rate, key matrices, defined-key tables,
// macro-key streams and lighting, paced by the protocol's pauses (about 8.2 s in all).
//
// An apply is a plan of steps, each one transfer the keyboard takes in one go (a command, or a
// header with its data reports) followed by its pauses. A step is sent from the record alone,
// so the steps that did not reach the keyboard can be sent again, and a shorter plan (only what
// changed) runs the same way.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monitor/link/HidLink.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

struct ApplyStep {
    enum class Kind { SelectProfile, ReportRate, KeyMatrix, DefinedKeys, MacroStream, Lighting };
    Kind kind = Kind::SelectProfile;
    int profile = 0;   // the record's profile the step writes (SelectProfile, ReportRate: the current one)
    int macroKey = 0;  // MacroStream only

    bool operator==(const ApplyStep&) const = default;
};
using ApplyPlan = std::vector<ApplyStep>;

// "KeyMatrix 2", "MacroStream 1/4": for debug lines and test messages.
std::string DescribeStep(const ApplyStep& step);

// Every step of an apply in the protocol's order; the select first when the keyboard is not known
// to be on the record's current profile (keyboardProfile is its answer, nothing when it gave none).
ApplyPlan PlanFullApply(const SettingsRecord& record, std::optional<int> keyboardProfile);

// The bytes a step writes into the keyboard: a transfer's data or a command's record; empty for
// a lighting step whose profile asks for no command. A step's item (its kind, profile and macro
// key) holds the same after two sends with equal payloads.
std::vector<uint8_t> StepPayload(const SettingsRecord& record, const ApplyStep& step);

// The protocol's pauses one step takes, in milliseconds: a measure of its length.
int StepPauseMs(const ApplyStep& step);

// Sends one step with its pauses; false when any of its reports did not go out.
bool SendApplyStep(HidLink& link, const SettingsRecord& record, const ApplyStep& step);

// Called after each step of a plan has been sent, with its index.
using StepSent = std::function<void(size_t index)>;

// Sends the steps in order; returns those that did not fully reach the keyboard.
ApplyPlan SendApplyPlan(HidLink& link, const SettingsRecord& record, const ApplyPlan& plan,
                        const StepSent& stepSent = {});

struct ApplyHooks {
    // Reloads the record from the settings files (the configurator has just saved them).
    std::function<void(SettingsRecord&)> reloadSettings;
    // Tells the configurator, when its window exists, that the run is over.
    std::function<void()> notifyFinished;
};

// Reloads, asks the keyboard for its profile and sends the full plan. Returns the steps that did
// not reach the keyboard (nothing is retried here).
ApplyPlan ApplySettingsToKeyboard(HidLink& link, SettingsRecord& record, const ApplyHooks& hooks);

// The record's current profile as the apply addresses it: outside 0..3 (a damaged file or
// shared block) it is profile 0.
int AppliedProfile(const SettingsRecord& record);

// The lighting command of a profile, or false when its iLtPulsation (1-5) asks for none.
bool LightingForProfile(const ProfileBlock& profile, uint8_t& level, uint8_t& effect);

}  // namespace kestrava
