// jsdom ships without type declarations; the benchmarks use only its constructor and window.
declare module "jsdom";
