// The pdf: destination: TALLYON_PRINTER=pdf:DIR writes print jobs as PDF files in the
// folder DIR, made 0700 when it is missing (the folder above it must be there), on Letter
// paper, or on A4 with pdf:DIR?paper=a4.
//
// A job's bytes fall into documents, each one file: an invoice ("invoice-00104.pdf", the
// bill number zero-padded), a customer's statement ("statement-0002-1993-01-07.pdf", the
// customer number and the last day of the period), or, for a job that names no document,
// the whole run of a report, named after it and the time ("accounts-receivable-aging-
// 1993-01-07-1015.pdf"). A name already taken gets "-2", "-3" and so on: no file is ever
// written over. A document of nothing but blanks, line ends and form feeds makes no file.
//
// A file is complete or absent: it is written under a temporary name in the folder, synced,
// and only then given its name, with the database's mode and group as every file made from
// the books. When that fails, no file is left and the failure names the file and why.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pdf_document.h"
#include "platform/printer.h"

struct PdfTarget {
    std::string folder;
    PdfPaper paper = PdfPaper::letter;
    bool understood = true;  // false for a paper or an option this destination does not know
};

// Whether TALLYON_PRINTER chooses PDF files, and which folder and paper.
bool pdf_printer_chosen(PdfTarget* target);
// Whether the files can be written: the folder there and writable, or missing inside one
// that is, and no symbolic link of another user's (printer_path_allowed).
bool pdf_folder_ready(const PdfTarget& target);

// The job's documents. Between pdf_job_open and pdf_job_forget the bytes taken belong to
// the document last begun (or to the report's own when none was).
// The folder, made when it is missing; false with the failure.
bool pdf_job_open(const PdfTarget& target, std::string* failure);
void pdf_job_take(char byte);
// What the files carry: the report's title and its author (the company).
void pdf_job_name(const std::string& title, const std::string& author);
// Forms of this many lines are a page each; 0: pages end at form feeds.
void pdf_job_form_lines(int lines);
// The bytes from now on are this document; the one before must have been ended.
void pdf_job_plan_document(PrinterDocument kind, long number, int32_t date);
// Writes the current document's file, when it holds any text; false with the failure.
bool pdf_job_end_document(std::string* failure);
// Drops the document not ended, and forgets the job's name, forms and plan.
void pdf_job_forget();
