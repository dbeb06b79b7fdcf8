// Injected at document start into the top frame of the app's own pages only. The run's key stays in this
// closure; pages reach the core through the frozen window.__bridge.
(() => {
  "use strict";
  const token = "@TOKEN@";
  const backend = Object.freeze(@BACKEND@);
  const handler = window.webkit.messageHandlers.bridge;
  const postMessage = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const listeners = new Map();

  // The key is spliced in as text, so no page-made toJSON or getter ever sees it.
  const post = (request) => postMessage('{"token":"' + token + '","request":' + stringify(request) + "}");

  // A large answer's text comes ahead of its reply, from the page extension; the reply then names it.
  const delivered = new Map();
  const deliver = (number, text) => {
    delivered.set(number, text);
  };
  // An answer that is one string comes as its own text, taken as it is.
  const answerValue = (reply) => {
    if (typeof reply === "string") return parse(reply);
    const text = delivered.get(reply.delivered);
    delivered.delete(reply.delivered);
    return reply.isString === true ? text : parse(text);
  };

  const answer = (posted) =>
    posted.then(
      (reply) => answerValue(reply),
      (error) => Promise.reject(error instanceof Error ? error.message : String(error)),
    );

  // A caller may take the first part of an answer ahead of the answer (a large catalogue's first screen); the
  // part comes, if at all, before the answer settles. When the taker answers a promise, the answer is parsed and
  // handed on only once it settles: the page's work on the part (its pictures) goes before the answer's.
  const firstParts = new Map();
  let firstPartCount = 0;
  const takeFirstPart = (number, text) => {
    const take = firstParts.get(number);
    firstParts.delete(number);
    if (take === undefined) return;
    try {
      take(parse(text));
    } catch (error) {
      console.error(error);
    }
  };

  const invoke = (cmd, args = {}, onFirstPart) => {
    if (typeof onFirstPart !== "function") return answer(post({ cmd, args }));
    const number = ++firstPartCount;
    let taken = Promise.resolve();
    firstParts.set(number, (part) => {
      taken = Promise.resolve(onFirstPart(part)).catch((error) => console.error(error));
    });
    const posted = post({ cmd, args, firstPart: number });
    return answer(posted.then((reply) => taken.then(() => reply))).finally(() => firstParts.delete(number));
  };

  // The backend session, kept in the keyring instead of the view's storage files.
  const sessionCall = (op, name, value) =>
    post({ sessionStorage: op, name: String(name), value }).then(
      (text) => parse(text),
      (error) => Promise.reject(error instanceof Error ? error.message : String(error)),
    );
  const authStorage = Object.freeze({
    get: (name) => sessionCall("get", name),
    set: (name, value) => sessionCall("set", name, String(value)).then(() => undefined),
    remove: (name) => sessionCall("remove", name).then(() => undefined),
  });

  const on = (event, listener) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(listener);
    return () => listeners.get(event).delete(listener);
  };

  const emit = (event, payload) => {
    const value = parse(payload);
    for (const listener of [...(listeners.get(event) ?? [])]) {
      try {
        listener(value);
      } catch (error) {
        console.error(error);
      }
    }
  };

  Object.defineProperty(window, "__bridge", { value: Object.freeze({ invoke, on, backend, authStorage, _emit: emit, _deliver: deliver, _part: takeFirstPart }) });

  // alert returns at once; confirm answers a promise that is true only for OK.
  window.alert = function (message) {
    post({ dialog: "alert", message: arguments.length ? String(message) : "" }).catch(() => {});
  };
  window.confirm = function (message) {
    return post({ dialog: "confirm", message: arguments.length ? String(message) : "" }).then(
      (text) => parse(text) === true,
      () => false,
    );
  };
})();
