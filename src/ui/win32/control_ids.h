// Identifiers of the windows' child controls; the Wine tests find the controls by them.
#pragma once

namespace kestrel::ui {

enum ProgressControlId {
    kIdTitleLabel = 100,
    kIdStatusLabel,
    kIdDetailLabel,
    kIdProgressBar,
    kIdButtonPlay,
    kIdButtonSkip,
    kIdButtonStop,
    kIdButtonPause,
    kIdButtonHome,
    kIdButtonAbout,
};

enum AboutControlId {
    kIdAboutTitle = 101,
    kIdAboutVersion,
    kIdAboutCopyLeft,
    kIdAboutLabel2,
    kIdAboutLabel3,  // home page link
    kIdAboutLabel1,
    kIdAboutLabel4,  // support board link
    kIdAboutOk = 1,  // IDOK
};

}  // namespace kestrel::ui
