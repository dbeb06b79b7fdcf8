import { normaliseDescription, normaliseTitle } from "../data/normalise";
import { fail, ok, type Result } from "../data/result";
import { CERTIFICATE_STATEMENT } from "../labels/certificate";
import { utcText } from "../labels/time";
import { textFilter } from "./textFilter";
import { characterWrap, wordWrap } from "./wrap";

// The record the sheet shows too: its collection, anchor line and status read the same on screen and on paper.
export interface CertificateInput {
  filename: string;
  sha256: string;
  sealedAt: string;
  collection: string;
  anchor: string;
  status: string;
  signature: string;
  title?: string;
  description?: string;
}

export type FontName = "Helvetica" | "Helvetica-Bold" | "Courier";
export type Colour = "ink" | "grey";

export interface TextRun {
  text: string;
  x: number;
  y: number;
  font: FontName;
  size: number;
  colour: Colour;
}

export interface Rule {
  x1: number;
  x2: number;
  y: number;
  thickness: number;
}

export interface CertificateLayout {
  documentTitle: string;
  texts: TextRun[];
  rules: Rule[];
}

// Width in points of a text set in one of the standard fonts.
export type WidthOf = (font: FontName, size: number, text: string) => number;

export const PAGE_WIDTH = 612;
export const PAGE_HEIGHT = 792;

const LEFT = 72;
const RIGHT = 540;
const TEXT_WIDTH = RIGHT - LEFT;

interface Field {
  label: string;
  value: string;
  font?: FontName;
  size?: number;
}

function fieldLines(field: Field, font: FontName, size: number, widthOf: WidthOf): string[] {
  const width = (text: string) => widthOf(font, size, text);
  if (font === "Courier") return characterWrap(field.value, TEXT_WIDTH, width);
  return wordWrap(field.value, TEXT_WIDTH, width).flatMap((line) =>
    width(line) > TEXT_WIDTH ? characterWrap(line, TEXT_WIDTH, width) : [line],
  );
}

// Where every text and rule of the one-page certificate stands, top down from a cursor, placed by baselines.
export function certificateLayout(input: CertificateInput, widthOf: WidthOf): Result<CertificateLayout> {
  if (!/^[0-9a-fA-F]{64}$/.test(input.sha256)) return fail("This package has no SHA-256 digest.");
  if (Number.isNaN(new Date(input.sealedAt).getTime())) return fail("The Quorvane time on this package could not be read.");

  const texts: TextRun[] = [];
  const rules: Rule[] = [];
  const text = (value: string, y: number, font: FontName, size: number, colour: Colour) =>
    texts.push({ text: value, x: LEFT, y, font, size, colour });

  let y = 720;
  text("ZIZARODUDAVA", y, "Helvetica-Bold", 10, "grey");
  y -= 36;
  text("Certificate", y, "Helvetica-Bold", 28, "ink");
  y -= 18;
  rules.push({ x1: LEFT, x2: RIGHT, y, thickness: 0.75 });
  y -= 34;

  const title = normaliseTitle(input.title ?? "");
  const description = normaliseDescription(input.description ?? "");
  const signature = textFilter(input.signature);
  const fields: Field[] = [
    ...(title !== "" ? [{ label: "Title", value: textFilter(title) }] : []),
    ...(description !== "" ? [{ label: "Description", value: textFilter(description) }] : []),
    { label: "File name", value: textFilter(input.filename) },
    { label: "SHA-256", value: input.sha256.toLowerCase(), font: "Courier", size: 11 },
    { label: "Quorvaneed (UTC)", value: utcText(input.sealedAt) },
    { label: "Collection", value: textFilter(input.collection) },
    { label: "Polygon anchor", value: textFilter(input.anchor) },
    { label: "Status", value: textFilter(input.status) },
    ...(signature !== "" ? [{ label: "Signature", value: signature }] : []),
  ];
  for (const field of fields) {
    const font = field.font ?? "Helvetica";
    const size = field.size ?? 12;
    text(field.label.toUpperCase(), y, "Helvetica-Bold", 8, "grey");
    y -= 16;
    for (const line of fieldLines(field, font, size, widthOf)) {
      text(line, y, font, size, "ink");
      y -= size + 5;
    }
    y -= 16;
  }

  y -= 8;
  rules.push({ x1: LEFT, x2: RIGHT, y, thickness: 0.5 });
  y -= 22;
  for (const line of wordWrap(CERTIFICATE_STATEMENT, TEXT_WIDTH, (t) => widthOf("Helvetica", 10.5, t))) {
    text(line, y, "Helvetica", 10.5, "ink");
    y -= 15;
  }

  return ok({ documentTitle: textFilter(`Certificate — ${input.filename}`), texts, rules });
}
