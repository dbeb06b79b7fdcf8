// The first `length` UTF-16 units of a text, one fewer when the cut would end in the first half of a surrogate
// pair: a lone half cannot travel in a request to the core.
export function cutText(text: string, length: number): string {
  const cut = text.slice(0, length);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}
