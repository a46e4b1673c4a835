#pragma once

// Where a finished report goes: a CUPS queue (the named printer, else the default destination) as one PDF
// job with its copies, or, for a preview, a PDF file in the temporary folder handed to the preview hook.
// No window is shown here: whoever shows previews or a printer-setup dialog installs a hook.

#include <functional>
#include <stdexcept>
#include <string>

namespace platform::report {

class PrintError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Sends the PDF to the queue with that many copies. PrintError when there is no such queue (or no
// default one), the queue is stopped or refuses jobs, or the scheduler refuses the job.
void PrintPdf(const std::string& pdf, const std::string& printer, int copies, const std::string& title);

// Writes the PDF to a new file in the temporary folder and answers its path; PrintError on failure.
std::string SavePdfToTemp(const std::string& pdf, const std::string& prefix);

// Shows a previewed report; gets the PDF's path.
using PreviewHook = std::function<void(const std::string& path)>;
// Asks for the printer and copies before printing; false when the user cancels.
using PrinterSetupHook = std::function<bool(std::string& printer, int& copies)>;

// Installs (or, with an empty function, removes) the process's hook.
void SetPreviewHook(PreviewHook hook);
void SetPrinterSetupHook(PrinterSetupHook hook);

// Hands the path to the preview hook; false when none is installed.
bool ShowPreview(const std::string& path);
// Runs the printer-setup hook; without one the dialog counts as cancelled (false).
bool RunPrinterSetup(std::string& printer, int& copies);

}  // namespace platform::report
