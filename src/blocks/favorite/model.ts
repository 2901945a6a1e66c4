// The favourite block's value: "favoriteId:fav_1" (older blocks wrote "id:").
import { isBlank, readPieces } from '../../lib/blockParams';

export interface FavoriteParams {
  favoriteId: string;
}

const KEYS = ['favoriteId', 'id'];

export function parseFavoriteParams(value: string): FavoriteParams {
  if (isBlank(value)) return { favoriteId: '' };
  const m = readPieces(value, ';', 'first', KEYS);
  return { favoriteId: m.get('favoriteId') ?? m.get('id') ?? '' };
}

export function serializeFavoriteParams(p: FavoriteParams): string {
  return `favoriteId:${p.favoriteId}`;
}
