// The name proposed for a saved certificate: "photo.jpg" gives "photo certificate.pdf", ".jpg" gives
// "certificate certificate.pdf".
export function certificateFileName(filename: string): string {
  const stem = filename.replace(/\.[^.]+$/, "");
  return `${stem === "" ? "certificate" : stem} certificate.pdf`;
}
