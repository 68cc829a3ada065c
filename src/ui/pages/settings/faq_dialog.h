#pragma once
// The help dialog ("Help & FAQ"): a Wallet / Daemon switch, a search field
// and topic sections whose questions open like an accordion. Its state lasts
// for the run, so reopening shows the last group, search and open questions.
// Main thread only.
#include <map>
#include <string>
#include <vector>

namespace quorvex {
class App;
}

namespace quorvex::ui {

// Translation keys; the texts are looked up when drawn.
struct FaqEntry {
    std::string question;
    std::string answer;
};

struct FaqSection {
    std::string title;
    std::vector<FaqEntry> entries;
};

// The node topics (built on the first call).
const std::vector<FaqSection>& faqNodeSections();
// The full wallet's topics, or the light wallet's when fullNode is false.
const std::vector<FaqSection>& faqWalletSections(bool fullNode);

struct FaqDialogState {
    int group = 0;  // 0 Wallet, 1 Daemon
    char search[128] = {};
    std::map<std::string, bool> expanded;
};
FaqDialogState& faqDialogState();

// The sections a search shows, each with its matching entries; every
// section and entry for an empty search. Matching compares the translated
// question, else the translated answer, ignoring ASCII case.
std::vector<FaqSection> faqMatches(const std::vector<FaqSection>& sections, const char* search);

// Draws the dialog while *open; Close and Escape clear it. A null app shows
// the light wallet's variant.
void RenderFaqDialog(App* app, bool* open);

}  // namespace quorvex::ui
