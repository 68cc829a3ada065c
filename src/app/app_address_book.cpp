// The address book's side of the App: the book reads and writes its file on
// a worker of its own; once a frame the App takes what the worker finished
// and tells the user what the user must know.
#include "app/app.h"

#include "i18n/i18n.h"
#include "ui/widgets/notifications.h"
#include "util/platform.h"

#include <cstdio>

namespace quorvex {

namespace {

// Long enough to read a path.
constexpr float kNotWrittenToastSeconds = 20.0f;

}  // namespace

void App::takeAddressBookNews() {
    const AddressBook::BackgroundNews news = addressBook.takeBackgroundNews();
    if (news.loaded) announceAddressBookKeptAside();
    if (news.saveFailed) {
        char text[1024];
        std::snprintf(text, sizeof text, util::tr("contacts_not_written"),
                      util::Platform::shownPath(news.saveFailed->path).c_str(), news.saveFailed->reason.c_str());
        ui::NotificationManager::instance().fileWarning(text, kNotWrittenToastSeconds);
    }
}

bool App::hasAddressBookNews() const { return addressBook.hasBackgroundNews(); }

}  // namespace quorvex
