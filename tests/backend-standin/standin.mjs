// A stand-in for the hosted backend on 127.0.0.1, for tests: it answers what the pinned backend client sends
// (e-mail codes, verification, refresh, user, sign-out, CORS preflights; the pages' tables and remote procedure
// in PostgREST's shape, rows kept per token user; the anchor relay function), checks the publishable key and its
// own tokens, logs every request, shows the codes it "sent" and the rows it holds, and can be scripted per
// request (answer, status, raw text body, delay, no answer at all, cut connection). Node only, no packages.
//
// In-process: `const standIn = await startStandIn({ key })`. As a child process: `node standin.mjs KEY` prints
// one line {"url": ...} and serves until its standard input closes; tests then use the /__standin/ routes.
import { createServer } from "node:http";
import { randomBytes, randomInt, randomUUID } from "node:crypto";
import { fileURLToPath } from "node:url";
import { restRoute } from "./rest.mjs";
import { relayRoute } from "./relay.mjs";

const AUTH = "/auth/v1";
const ACCESS_SECONDS = 3600;

function base64url(value) {
  return Buffer.from(JSON.stringify(value)).toString("base64url");
}

function tokenFor(user, now) {
  const claims = { sub: user.id, email: user.email, aud: "authenticated", role: "authenticated", iat: now,
                   exp: now + ACCESS_SECONDS, session_id: randomUUID() };
  return `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url(claims)}.${randomBytes(16).toString("base64url")}`;
}

function authError(status, code, msg) {
  return { status, body: { code: status, error_code: code, msg } };
}

export async function startStandIn({ key }) {
  const users = new Map(); // email -> user
  const codes = new Map(); // email -> last code sent
  const accessTokens = new Map(); // token -> { user, refresh }
  const refreshTokens = new Map(); // token -> user
  const log = [];
  const scripts = [];
  const tables = { qvd_devices: [], qvd_seal_records: [], qvd_certificate_exports: [] };
  const macCopies = []; // { userId, fingerprints } per call of record_mac_copies

  const newSession = (user) => {
    const now = Math.floor(Date.now() / 1000);
    const access = tokenFor(user, now);
    const refresh = randomBytes(12).toString("hex");
    accessTokens.set(access, { user, refresh });
    refreshTokens.set(refresh, user);
    return { access_token: access, token_type: "bearer", expires_in: ACCESS_SECONDS, expires_at: now + ACCESS_SECONDS,
             refresh_token: refresh, user };
  };

  const bearer = (request) => {
    const header = request.headers.authorization ?? "";
    return header.startsWith("Bearer ") ? accessTokens.get(header.slice(7)) : undefined;
  };

  const endSessions = (found, scope) => {
    for (const [access, entry] of accessTokens) {
      if (scope === "global" ? entry.user.id === found.user.id : entry.refresh === found.refresh) {
        accessTokens.delete(access);
        refreshTokens.delete(entry.refresh);
      }
    }
  };

  const routes = {
    [`POST ${AUTH}/otp`]: (body) => {
      if (typeof body.email !== "string" || body.email === "") return authError(400, "validation_failed", "Missing email");
      if (!users.has(body.email)) {
        if (body.create_user === false) return authError(422, "otp_disabled", "Signups not allowed for otp");
        users.set(body.email, { id: randomUUID(), aud: "authenticated", role: "authenticated", email: body.email,
                                app_metadata: { provider: "email" }, user_metadata: {}, created_at: new Date().toISOString() });
      }
      codes.set(body.email, String(randomInt(0, 1000000)).padStart(6, "0"));
      return { status: 200, body: {} };
    },
    [`POST ${AUTH}/verify`]: (body) => {
      if (body.type !== "email" || codes.get(body.email) !== body.token) {
        return authError(403, "otp_expired", "Token has expired or is invalid");
      }
      codes.delete(body.email);
      return { status: 200, body: newSession(users.get(body.email)) };
    },
    [`POST ${AUTH}/token`]: (body, request, url) => {
      if (url.searchParams.get("grant_type") !== "refresh_token") return authError(400, "validation_failed", "Unsupported grant type");
      const user = refreshTokens.get(body.refresh_token);
      if (user === undefined) return authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      refreshTokens.delete(body.refresh_token);
      for (const [access, entry] of accessTokens) if (entry.refresh === body.refresh_token) accessTokens.delete(access);
      return { status: 200, body: newSession(user) };
    },
    [`GET ${AUTH}/user`]: (body, request) => {
      const found = bearer(request);
      return found ? { status: 200, body: found.user } : authError(403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
    },
    [`POST ${AUTH}/logout`]: (body, request, url) => {
      const found = bearer(request);
      if (found === undefined) return authError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
      endSessions(found, url.searchParams.get("scope") ?? "global");
      return { status: 204, body: null };
    },
  };

  const control = {
    "GET /__standin/codes": (body, request, url) => ({ status: 200, body: { code: codes.get(url.searchParams.get("email")) ?? null } }),
    "GET /__standin/log": () => ({ status: 200, body: log }),
    "GET /__standin/rows": (body, request, url) => ({ status: 200, body: tables[url.searchParams.get("table")] ?? [] }),
    "POST /__standin/script": (body) => {
      scripts.push(body);
      return { status: 204, body: null };
    },
  };

  const cors = (request, response) => {
    response.setHeader("Access-Control-Allow-Origin", request.headers.origin ?? "*");
    response.setHeader("Vary", "Origin");
  };

  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", async () => {
      const url = new URL(request.url, "http://127.0.0.1");
      const text = Buffer.concat(chunks).toString("utf8");
      let body = {};
      try {
        body = text === "" ? {} : JSON.parse(text);
      } catch {
        body = null;
      }
      const route = `${request.method} ${url.pathname}`;
      cors(request, response);
      if (control[route]) {
        const answer = control[route](body, request, url);
        response.writeHead(answer.status, { "Content-Type": "application/json" });
        response.end(answer.body === null ? undefined : JSON.stringify(answer.body));
        return;
      }
      log.push({ method: request.method, path: url.pathname, query: Object.fromEntries(url.searchParams),
                 headers: request.headers, body, text });
      if (request.method === "OPTIONS") {
        response.writeHead(204, {
          "Access-Control-Allow-Methods": "GET,POST,PUT,PATCH,DELETE,OPTIONS",
          "Access-Control-Allow-Headers": request.headers["access-control-request-headers"] ?? "",
          "Access-Control-Max-Age": "600",
        });
        response.end();
        return;
      }
      const scripted = scripts.findIndex((s) => s.path === url.pathname && (s.method ?? "POST") === request.method);
      const script = scripted >= 0 ? scripts.splice(scripted, 1)[0] : null;
      if (script?.delay) await new Promise((resolve) => setTimeout(resolve, script.delay));
      if (script?.hang) return; // never answers; the client gives up on its own
      if (script?.cut) {
        request.socket.destroy();
        return;
      }
      if (script?.raw !== undefined) {
        response.writeHead(script.status ?? 200, { "Content-Type": "text/plain" });
        response.end(script.raw);
        return;
      }
      const user = bearer(request)?.user ?? null;
      let answer;
      if (request.headers.apikey !== key) answer = { status: 401, body: { message: "Invalid API key" } };
      else if (body === null) answer = authError(400, "bad_json", "Could not parse request body as JSON");
      else if (script?.status) answer = { status: script.status, body: script.body ?? {} };
      else if (routes[route]) answer = routes[route](body, request, url);
      else if (url.pathname.startsWith("/rest/v1/")) answer = restRoute({ tables, macCopies, user, request, url, body });
      else if (url.pathname === "/functions/v1/qvd-anchor" && request.method === "POST") answer = relayRoute({ user, body });
      else answer = { status: 404, body: { code: 404, error_code: "not_found", msg: "Not found" } };
      response.writeHead(answer.status, { "Content-Type": "application/json", ...(answer.headers ?? {}) });
      response.end(answer.body === null ? undefined : JSON.stringify(answer.body));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    log,
    codeFor: (email) => codes.get(email) ?? null,
    rows: (table) => tables[table],
    macCopies,
    script: (entry) => scripts.push(entry),
    sessionsOf: (email) => [...accessTokens.values()].filter((entry) => entry.user.email === email).length,
    close: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(() => resolve());
    }),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const standIn = await startStandIn({ key: process.argv[2] ?? "" });
  process.stdout.write(JSON.stringify({ url: standIn.url }) + "\n");
  process.stdin.resume();
  process.stdin.on("end", () => standIn.close().then(() => process.exit(0)));
}
