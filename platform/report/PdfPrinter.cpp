/*
 * Hands finished PDFs to CUPS, writes them to temporary files, and holds two process-wide hooks
 * for previews and printer setup. PrintPdf finds the destination and refuses a stopped or
 * non-accepting queue. It then creates a job, starts a single document, streams the bytes and
 * finishes the document, cancelling the job if the document cannot be started. The hooks sit
 * behind one mutex. Each call copies the hook under the lock and runs the copy after releasing it.
 */
#include "platform/report/PdfPrinter.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

namespace platform::report {

namespace {

std::mutex hooksMutex;
PreviewHook previewHook;
PrinterSetupHook printerSetupHook;

// Every print failure goes through here, so each message names the queue.
[[noreturn]] void Fail(const std::string& printer, const std::string& reason) {
  throw PrintError("Impressora \"" + printer + "\": " + reason);
}

}  // namespace

void PrintPdf(const std::string& pdf, const std::string& printer, int copies, const std::string& title) {
  // A null name asks CUPS for the default destination; for the message, that case is shown as
  // "padrão".
  cups_dest_t* found = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr);
  if (!found) Fail(printer.empty() ? "padrão" : printer, "não encontrada");
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(found, [](cups_dest_t* d) { cupsFreeDests(1, d); });
  const std::string queue = dest->name;
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  // A stopped queue would keep the job without printing it.
  if (state && std::strcmp(state, "5") == 0) Fail(queue, "fila de impressão parada");
  if (accepting && std::strcmp(accepting, "false") == 0) Fail(queue, "fila de impressão não aceita trabalhos");

  cups_option_t* options = nullptr;
  // A copy count below 1 is sent as 1; for example, 0 or -3 becomes "1".
  int count = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), 0, &options);
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  // cupsCreateJob answers 0 when the scheduler did not create a job.
  if (id == 0) Fail(queue, cupsLastErrorString());
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The error text is copied first, because the cancel request would replace CUPS's last error.
    const std::string error = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), id, 0);
    Fail(queue, error);
  }
  // A start-document status other than HTTP_STATUS_CONTINUE was already handled above. The last
  // argument of 1 marks this as the job's only document, so the job is complete once it finishes.
  const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  // Finishing reads the scheduler's answer, needed before the connection is used again.
  const bool accepted = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) == IPP_STATUS_OK;
  if (!written || !accepted) Fail(queue, cupsLastErrorString());
}

std::string SavePdfToTemp(const std::string& pdf, const std::string& prefix) {
  std::string path = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX.pdf")).string();
  // mkstemps replaces the six X's, keeps the 4-character ".pdf" suffix, and creates the file
  // exclusively. It writes the chosen name back into path, which is why it gets path's own buffer.
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) throw PrintError("Não foi possível criar o arquivo " + path + ": " + std::strerror(errno));
  std::size_t done = 0;
  // The loop continues after partial writes. A zero or failed write removes the half-written file
  // before the error is thrown.
  while (done < pdf.size()) {
    const ssize_t n = ::write(fd, pdf.data() + done, pdf.size() - done);
    if (n <= 0) {
      // errno is saved because close and unlink can overwrite it before the message is built.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw PrintError("Não foi possível gravar o arquivo " + path + ": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw PrintError("Não foi possível gravar o arquivo " + path);
  return path;
}

void SetPreviewHook(PreviewHook hook) {
  std::lock_guard lock(hooksMutex);
  previewHook = std::move(hook);
}

void SetPrinterSetupHook(PrinterSetupHook hook) {
  std::lock_guard lock(hooksMutex);
  printerSetupHook = std::move(hook);
}

bool ShowPreview(const std::string& path) {
  PreviewHook hook;
  {
    std::lock_guard lock(hooksMutex);
    // The hook is copied and called after the lock is released. A hook that installs another hook
    // therefore does not deadlock on the non-recursive mutex.
    hook = previewHook;
  }
  if (!hook) return false;
  hook(path);
  return true;
}

bool RunPrinterSetup(std::string& printer, int& copies) {
  PrinterSetupHook hook;
  {
    std::lock_guard lock(hooksMutex);
    hook = printerSetupHook;
  }
  // The hook may change printer and copies in place. Its answer is passed through, and there is no
  // hook the answer is false.
  return hook && hook(printer, copies);
}

}  // namespace platform::report
