// The anchor relay function: for a signed seal it answers a new transaction hash under "reference"; for a
// transaction check it names the transaction again. Tests script every other answer.
import { randomBytes } from "node:crypto";

export function relayRoute({ user, body }) {
  if (!user) return { status: 401, body: { error: "Invalid JWT" } };
  if (typeof body.transactionHash === "string") return { status: 200, body: { transactionHash: body.transactionHash } };
  if (typeof body.manifest_hash !== "string") return { status: 400, body: { error: "manifest_hash is required" } };
  return { status: 200, body: { reference: `0x${randomBytes(32).toString("hex")}` } };
}
