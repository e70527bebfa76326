#pragma once
// Where a print goes. A printer gets the pages as they are painted. A PDF file is written like
// every file the program replaces, through the atomic writer: into a private temporary file in the
// target's folder, renamed over the target only when the whole document was written, so a full
// disk, a failure or a stopped print leaves the old file as it was (or none). A symbolic link at the
// chosen name is followed and the file it leads to is replaced; the link stays.
//
//   PrintOutput output(printer);
//   QPainter p;
//   if (!output.device() || !p.begin(output.device())) ... output.error()
//   ... paint, output.device()->newPage(); when stopped: output.abandon() ...
//   p.end();
//   if (!output.finish()) ... output.error()
#include <memory>
#include <string>

class AtomicFileWriter;
class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

class PrintOutput {
public:
    // printer: as the print dialog set it up (page layout, resolution, a file for PDF).
    explicit PrintOutput(QPrinter& printer);
    ~PrintOutput();
    PrintOutput(const PrintOutput&) = delete;
    PrintOutput& operator=(const PrintOutput&) = delete;

    // What to paint on: the printer, or the PDF file's writer; nullptr when the file cannot be
    // made (error() says why).
    QPagedPaintDevice* device() const { return m_device; }
    // After the painter ended: the file replaces the target (for a printer, nothing to do). False
    // when the document could not be written whole or the print was abandoned; the target is
    // then untouched.
    bool finish();
    // A stopped print, while the painter is still active: the printer's job is cancelled; a file
    // is thrown away when the output goes, and the target stays as it was.
    void abandon();
    // Why the file could not be written: one line with the path; "" while all is well.
    std::string error() const;

private:
    class WriterDevice;
    QPrinter& m_printer;
    std::unique_ptr<AtomicFileWriter> m_file;
    std::unique_ptr<WriterDevice> m_bytes;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPagedPaintDevice* m_device = nullptr;
    bool m_abandoned = false;
};
