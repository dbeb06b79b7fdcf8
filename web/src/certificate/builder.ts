import type { PDFFont } from "pdf-lib";
import { fail, ok, type Result } from "../data/result";
import { glyphWidths } from "./glyphWidths";
import { certificateLayout, PAGE_HEIGHT, PAGE_WIDTH, type CertificateInput, type Colour, type FontName } from "./layout";

type PdfLib = typeof import("pdf-lib");

let pdfLib: Promise<PdfLib> | null = null;

// pdf-lib is large and only certificates need it: it loads on the first build, once.
export function loadPdfLib(): Promise<PdfLib> {
  pdfLib ??= import("pdf-lib");
  return pdfLib;
}

const COLOURS: Record<Colour, [number, number, number]> = {
  ink: [0.03, 0.03, 0.03],
  grey: [0.38, 0.38, 0.38],
};

// The certificate as the bytes of a one-page US Letter PDF, its three standard fonts referenced by name.
export async function buildCertificate(input: CertificateInput, now: Date = new Date()): Promise<Result<Uint8Array>> {
  const { PDFDocument, StandardFonts, rgb } = await loadPdfLib();
  const pdf = await PDFDocument.create();
  const fonts: Record<FontName, PDFFont> = {
    Helvetica: await pdf.embedFont(StandardFonts.Helvetica),
    "Helvetica-Bold": await pdf.embedFont(StandardFonts.HelveticaBold),
    Courier: await pdf.embedFont(StandardFonts.Courier),
  };
  const units: Record<FontName, (text: string) => number> = {
    Helvetica: glyphWidths((text) => fonts.Helvetica.widthOfTextAtSize(text, 1000)),
    "Helvetica-Bold": glyphWidths((text) => fonts["Helvetica-Bold"].widthOfTextAtSize(text, 1000)),
    Courier: glyphWidths((text) => fonts.Courier.widthOfTextAtSize(text, 1000)),
  };
  const laid = certificateLayout(input, (font, size, text) => units[font](text) * (size / 1000));
  if (!laid.ok) return fail(laid.error);
  const layout = laid.value;

  pdf.setTitle(layout.documentTitle);
  pdf.setSubject("ZizaroduDava SHA-256 Quorvane certificate");
  pdf.setProducer("ZizaroduDava");
  pdf.setCreator("ZizaroduDava");
  pdf.setCreationDate(now);
  pdf.setModificationDate(now);

  const page = pdf.addPage([PAGE_WIDTH, PAGE_HEIGHT]);
  for (const run of layout.texts) {
    page.drawText(run.text, { x: run.x, y: run.y, font: fonts[run.font], size: run.size, color: rgb(...COLOURS[run.colour]) });
  }
  for (const rule of layout.rules) {
    page.drawLine({
      start: { x: rule.x1, y: rule.y },
      end: { x: rule.x2, y: rule.y },
      thickness: rule.thickness,
      color: rgb(...COLOURS.grey),
    });
  }
  return ok(await pdf.save({ useObjectStreams: false }));
}
