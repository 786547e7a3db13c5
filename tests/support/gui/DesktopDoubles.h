#pragma once

#include "core/platform/ThreadOneShotScheduler.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/QtExecutor.h"
#include "support/RecordingFileOpener.h"
#include "support/gui/FakePdfPrintService.h"
#include "support/gui/RecordingClipboard.h"
#include "support/gui/RecordingUrlOpener.h"
#include "support/gui/ScriptedFileDialogs.h"

namespace postwick::test {

// The desktop a screen under test runs on: the real main queue and timer thread, and doubles
// for what would need a person (choosers, the print dialog) or leave the test (browser,
// clipboard, file viewer).
struct DesktopDoubles {
    gui::QtExecutor mainQueue{QCoreApplication::instance()};
    platform::ThreadOneShotScheduler scheduler;
    RecordingFileOpener fileOpener;
    ScriptedFileDialogs fileDialogs;
    RecordingClipboard clipboard;
    RecordingUrlOpener urlOpener;
    FakePdfPrintService pdfPrinter;

    // The screens print PDF documents through `printer` where one is given, else through the fake.
    [[nodiscard]] gui::DesktopServices services(gui::PdfPrintService* printer = nullptr)
    {
        return {mainQueue,
                scheduler,
                fileOpener,
                fileDialogs,
                clipboard,
                urlOpener,
                printer != nullptr ? *printer : pdfPrinter};
    }
};

} // namespace postwick::test
