/*
 * The constructor picks the paint device: the printer itself, unless the printer makes a PDF with
 * a file name, in which case a QPdfWriter writes through a small QIODevice into an
 * AtomicFileWriter. finish() commits that file only when no abandon came and a device exists.
 * abandon() cancels a printer's job, while a file is simply never committed.
 */
#include "grid/ui/PrintOutput.h"

#include "foundation/files/AtomicFileWriter.h"

#include <QFile>
#include <QIODevice>
#include <QPdfWriter>
#include <QPrinter>

// The PDF writer's bytes into the atomic writer, which keeps the first failure.
class PrintOutput::WriterDevice final : public QIODevice {
public:
    explicit WriterDevice(AtomicFileWriter& file) : m_file(file) {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        m_file.write(std::string_view(data, static_cast<std::size_t>(size)));
        // Returning -1 once the atomic writer has failed lets the PDF writer see the failure; the
        // writer keeps its first error for error().
        return m_file.failed() ? -1 : size;
    }

private:
    AtomicFileWriter& m_file;
};

PrintOutput::PrintOutput(QPrinter& printer) : m_printer(printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        m_device = &printer;
        return;
    }
    m_file = std::make_unique<AtomicFileWriter>(QFile::encodeName(printer.outputFileName()).toStdString());
    // On a failed open the device stays nullptr, and error() reports the cause.
    if (!m_file->open()) return;
    m_bytes = std::make_unique<WriterDevice>(*m_file);
    m_bytes->open(QIODevice::WriteOnly);
    m_pdf = std::make_unique<QPdfWriter>(m_bytes.get());
    m_pdf->setPdfVersion(printer.pdfVersion());
    m_pdf->setResolution(printer.resolution());
    m_pdf->setPageLayout(printer.pageLayout());
    m_pdf->setCreator(printer.creator());
    m_pdf->setTitle(printer.docName());
    m_device = m_pdf.get();
}

PrintOutput::~PrintOutput() = default;

bool PrintOutput::finish() {
    if (m_abandoned || !m_device) return false;
    return !m_file || m_file->commit();
}

void PrintOutput::abandon() {
    m_abandoned = true; // a file is never committed: its temporary file goes with the writer
    if (!m_file) m_printer.abort();
}

std::string PrintOutput::error() const {
    return m_file ? m_file->error() : std::string();
}
