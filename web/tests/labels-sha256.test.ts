// @vitest-environment node
import { describe, expect, test } from "vitest";
import { createSha256, HASH_FINISHED, sha256Hex } from "../src/labels/sha256";

const text = (value: string) => new TextEncoder().encode(value);

const EMPTY = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const ABC = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const TWO_BLOCKS = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
const MILLION_A = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

describe("SHA-256", () => {
  test.each([
    ["", EMPTY],
    ["abc", ABC],
    ["abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", TWO_BLOCKS],
  ])("%j", (input, expected) => {
    expect(sha256Hex(text(input))).toBe(expected);
  });

  test("a million a in uneven pieces", () => {
    const hash = createSha256();
    const piece = text("a".repeat(999));
    let fed = 0;
    while (fed + piece.length <= 1_000_000) {
      hash.update(piece);
      fed += piece.length;
    }
    hash.update(text("a".repeat(1_000_000 - fed)));
    expect(hash.digest()).toBe(MILLION_A);
  });

  test("nothing is taken after the digest", () => {
    const hash = createSha256();
    hash.update(text("abc"));
    expect(hash.digest()).toBe(ABC);
    expect(() => hash.update(text("more"))).toThrow(HASH_FINISHED);
    expect(() => hash.digest()).toThrow(HASH_FINISHED);
    expect(HASH_FINISHED).toBe("Hash is already finished.");
  });
});
