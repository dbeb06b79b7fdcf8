// @vitest-environment node
// The certificate PDF read back by poppler: text positions, document information, fonts, file structure and a
// rendered picture. Every PDF and PNG is kept in the folder printed at the start (CERTIFICATE_PDF_DIR sets it).
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { buildCertificate } from "../src/certificate/builder";
import type { CertificateInput } from "../src/certificate/layout";

const folder = process.env.CERTIFICATE_PDF_DIR ?? join(tmpdir(), "zizarodudava-certificate-pdfs");
const DIGEST = "ABCDEF0123456789".repeat(4);
const SIGNED = "Signed proof available from Send proof";
const NOT_ANCHORED = "Not anchored. The digest remains in this Archive.";
const STATEMENT_START = "This certificate records the cryptographic SHA-256 digest of the file at the stated UTC time. It does";

// Published ascender and descender of the standard fonts (per 1000): poppler's word boxes span them.
const METRICS: Record<string, [number, number]> = { Helvetica: [0.718, 0.207], Courier: [0.629, 0.157] };

interface Line {
  text: string;
  baseline: number; // PDF points from the bottom of the page
  xMax: number;
}

interface Read {
  lines: Line[];
  info: Record<string, string>;
  fonts: string;
  raw: string;
}

function poppler(tool: string, ...args: string[]): string {
  return execFileSync(tool, args, { encoding: "utf8" });
}

function decode(text: string): string {
  return text
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&amp;/g, "&");
}

function attribute(tag: string, name: string): number {
  return Number(new RegExp(`${name}="([^"]+)"`).exec(tag)?.[1]);
}

// Lines of the bbox layout; a line set in Courier is told by the caller, every other one is Helvetica.
function textLines(path: string, courier: (text: string) => boolean): Line[] {
  const xml = poppler("pdftotext", "-bbox-layout", path, "-");
  return [...xml.matchAll(/(<line [^>]*>)([\s\S]*?)<\/line>/g)].map(([, tag, body]) => {
    const text = [...body.matchAll(/<word [^>]*>([^<]*)<\/word>/g)].map((word) => decode(word[1])).join(" ");
    const [ascent, descent] = METRICS[courier(text) ? "Courier" : "Helvetica"];
    const yMax = attribute(tag, "yMax");
    const size = (yMax - attribute(tag, "yMin")) / (ascent + descent);
    return { text, baseline: 792 - (yMax - descent * size), xMax: attribute(tag, "xMax") };
  });
}

async function certificate(name: string, input: Partial<CertificateInput>): Promise<Read> {
  const built = await buildCertificate({ filename: "photo.jpg", sha256: DIGEST, sealedAt: "2026-10-27T18:41:09.000Z",
                                         collection: "General", anchor: NOT_ANCHORED, status: "Quorvaneed — Local",
                                         signature: SIGNED, ...input });
  if (!built.ok) throw new Error(built.error);
  const path = join(folder, `${name}.pdf`);
  writeFileSync(path, built.value);
  poppler("pdftoppm", "-png", "-r", "60", "-singlefile", path, join(folder, name));
  expect(statSync(join(folder, `${name}.png`)).size).toBeGreaterThan(1000);
  const info = Object.fromEntries(
    poppler("pdfinfo", path)
      .split("\n")
      .map((line) => /^([A-Za-z ]+):\s+(.*)$/.exec(line))
      .filter((m) => m !== null)
      .map((m) => [m[1], m[2]]),
  );
  return {
    lines: textLines(path, (text) => /^[0-9a-f]+$/.test(text) && text.length > 20),
    info,
    fonts: poppler("pdffonts", path),
    raw: readFileSync(path, "latin1"),
  };
}

// The value lines of one field: the lines after its label, up to the next label or the closing statement.
function fieldValue(read: Read, label: string): Line[] {
  const labels = /^(TITLE|DESCRIPTION|FILE NAME|SHA-256|QUORVANEED \(UTC\)|COLLECTION|POLYGON ANCHOR|STATUS|SIGNATURE)$/;
  const start = read.lines.findIndex((l) => l.text === label);
  if (start < 0) return [];
  const after = read.lines.slice(start + 1);
  const end = after.findIndex((l) => labels.test(l.text) || l.text.startsWith("This certificate"));
  return end < 0 ? after : after.slice(0, end);
}

function near(actual: number, expected: number): void {
  expect(Math.abs(actual - expected), `baseline ${actual} against ${expected}`).toBeLessThanOrEqual(0.5);
}

beforeAll(() => {
  mkdirSync(folder, { recursive: true });
  console.log(`certificate PDFs and pictures: ${folder}`);
});

describe("certificate PDF", () => {
  it("draws the layout: seven fields, lower-case digest, the sheet's record, fonts by name, classic xref", async () => {
    const read = await certificate("worked-layout", {});
    const expected: [string, number, string, number][] = [
      ["FILE NAME", 632, "photo.jpg", 616],
      ["SHA-256", 583, DIGEST.toLowerCase(), 567],
      ["QUORVANEED (UTC)", 535, "2026-10-27 18:41:09 UTC", 519],
      ["COLLECTION", 486, "General", 470],
      ["POLYGON ANCHOR", 437, NOT_ANCHORED, 421],
      ["STATUS", 388, "Quorvaneed — Local", 372],
      ["SIGNATURE", 339, SIGNED, 323],
    ];
    const byText = (text: string) => read.lines.find((l) => l.text === text);
    near(byText("ZIZARODUDAVA")?.baseline ?? 0, 720);
    near(byText("Certificate")?.baseline ?? 0, 684);
    for (const [label, labelY, value, valueY] of expected) {
      near(byText(label)?.baseline ?? 0, labelY);
      near(byText(value)?.baseline ?? 0, valueY);
    }
    const statement = read.lines.find((l) => l.text.startsWith("This certificate"));
    expect(statement?.text).toBe(STATEMENT_START);
    near(statement?.baseline ?? 0, 260);
    expect(read.lines.some((l) => l.text === "TITLE" || l.text === "DESCRIPTION")).toBe(false);

    expect(read.info).toMatchObject({
      Title: "Certificate — photo.jpg",
      Subject: "ZizaroduDava SHA-256 Quorvane certificate",
      Producer: "ZizaroduDava",
      Creator: "ZizaroduDava",
      Pages: "1",
    });
    expect(read.info["Page size"]).toMatch(/^612 x 792 pts/);
    const fonts = read.fonts.split("\n").slice(2).filter((l) => l.trim() !== "");
    expect(fonts.map((l) => l.split(/\s+/)[0]).sort()).toEqual(["Courier", "Helvetica", "Helvetica-Bold"]);
    for (const font of fonts) expect(font).toMatch(/^\S+\s+Type 1\s+WinAnsi\s+no\s+no\s+no/);
    expect(read.raw).toMatch(/\nxref\n0 \d+\n0000000000 65535 f/);
    expect(read.raw).not.toContain("/ObjStm");
    expect(read.raw).not.toContain("/XRefStm");
  });

  it("prints names outside WinAnsi as one ? per code point, in the fields and the title", async () => {
    const mixed = await certificate("cjk-emoji", { filename: "照片 🎉 vacation.jpg" });
    expect(fieldValue(mixed, "FILE NAME").map((l) => l.text)).toEqual(["?? ? vacation.jpg"]);
    expect(mixed.info.Title).toBe("Certificate — ?? ? vacation.jpg");

    const only = await certificate("only-unprintable", { filename: "照片🎉👨‍👩‍👧" });
    expect(fieldValue(only, "FILE NAME").map((l) => l.text)).toEqual(["?".repeat(Array.from("照片🎉👨‍👩‍👧").length)]);
  });

  it("turns a kept line break into ? and prints only the first 280 characters of a description", async () => {
    const broken = await certificate("line-break", { title: "Harbour\nat dawn", description: "First line\r\nSecond line" });
    expect(fieldValue(broken, "TITLE").map((l) => l.text)).toEqual(["Harbour at dawn"]);
    expect(fieldValue(broken, "DESCRIPTION").map((l) => l.text)).toEqual(["First line?Second line"]);

    const long = "abcdefghij".repeat(30);
    const cut = await certificate("description-300", { description: long });
    const lines = fieldValue(cut, "DESCRIPTION");
    expect(lines.map((l) => l.text).join("")).toBe(long.slice(0, 280));
    lines.forEach((line, index) => {
      expect(line.xMax).toBeLessThanOrEqual(540.5);
      near(line.baseline, lines[0].baseline - 17 * index);
    });
  });

  it("wraps a 300-character file name within the text width, by words and then by characters", async () => {
    const words = Array.from({ length: 30 }, (_, i) => `part${String(i).padStart(5, "0")}`).join(" ").slice(0, 300);
    const spaced = await certificate("name-300-words", { filename: words });
    const spacedLines = fieldValue(spaced, "FILE NAME");
    expect(spacedLines.map((l) => l.text).join(" ")).toBe(words);
    expect(spacedLines.length).toBeGreaterThan(1);
    for (const line of spacedLines) expect(line.xMax).toBeLessThanOrEqual(540.5);

    const solid = "x".repeat(300);
    const read = await certificate("name-300-chars", { filename: solid });
    const lines = fieldValue(read, "FILE NAME");
    expect(lines.map((l) => l.text).join("")).toBe(solid);
    for (const line of lines) expect(line.xMax).toBeLessThanOrEqual(540.5);
    // The fields below move down by the extra lines.
    near(read.lines.find((l) => l.text === "SHA-256")?.baseline ?? 0, 583 - 17 * (lines.length - 1));
  });

  it("gives no Title field for a title of spaces, and the digest always on one Courier line", async () => {
    const read = await certificate("title-of-spaces", { title: "     ", description: "  \n " });
    expect(read.lines.some((l) => l.text === "TITLE" || l.text === "DESCRIPTION")).toBe(false);
    near(read.lines.find((l) => l.text === "FILE NAME")?.baseline ?? 0, 632);
    expect(fieldValue(read, "SHA-256").map((l) => l.text)).toEqual([DIGEST.toLowerCase()]);
  });
});
