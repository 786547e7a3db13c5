#pragma once

namespace postwick::platform {
class Executor;
class FileOpener;
class OneShotScheduler;
} // namespace postwick::platform

namespace postwick::gui {

class Clipboard;
class FileDialogs;
class PdfPrintService;
class UrlOpener;

// What the screens ask of the desktop they run on, lent by the composition root (scripted
// doubles in tests).
struct DesktopServices {
    platform::Executor& mainQueue;
    platform::OneShotScheduler& scheduler;
    platform::FileOpener& fileOpener;
    FileDialogs& fileDialogs;
    Clipboard& clipboard;
    UrlOpener& urlOpener;
    PdfPrintService& pdfPrinter;
};

} // namespace postwick::gui
